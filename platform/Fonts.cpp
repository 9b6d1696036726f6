// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Fonts.h"

#include <QFont>
#include <QWidget>

namespace farrowick::platform {

void InstallFontSubstitutes()
{
    // Liberation Sans has the metrics of Arial; it is also the nearest face
    // to the bitmap sans serif the window font names.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"));
}

void MatchDesignWidths(QWidget* window)
{
    // Liberation Sans at 95 % lays "172.30 mm" and "Centre Frequency" out
    // within a pixel of the bitmap face's widths; at 100 % the two left-hand
    // values of the drawing run together.
    constexpr int kWindowFontStretch = 95;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        if (widget != window && !widget->testAttribute(Qt::WA_SetFont))
            continue;  // inherits its parent's
        QFont font = widget->font();
        // Set on every own font, so none inherits the window font's stretch.
        font.setStretch(font.family() == QLatin1String("MS Sans Serif") ? kWindowFontStretch : 100);
        widget->setFont(font);
    }
}

}  // namespace farrowick::platform
