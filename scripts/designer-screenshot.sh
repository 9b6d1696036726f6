#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Saves docs/designer.png: the Filter Designer on the README's design.
#   designer-screenshot.sh [PROGRAM [OUTPUT]]
exec "$(dirname "$0")/screenshot.sh" --designer "$@"
