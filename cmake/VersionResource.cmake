# SPDX-License-Identifier: GPL-3.0-or-later
# The executable's version resource, and the About box's build-time texts.
#
# farrowick_embed_version_resource(<target>) builds the generator, runs it to
# write a C++ source holding the VS_VERSIONINFO block for the project version
# (YEAR.0.MINOR.BUILD) and the ten texts below, and adds that source to
# <target>, which places the block in the ELF section ".farrowick.version".
# Call it in the directory that defines <target>.

set(FARROWICK_CREDIT_LINE "Farrowick contributors" CACHE STRING
  "First line of the About box: who made the program")
set(FARROWICK_CONTACT_ADDRESS "" CACHE STRING
  "Contact e-mail address on the About box's second line (empty: none)")

function(farrowick_embed_version_resource target)
  set(version "${CMAKE_PROJECT_VERSION}")
  set(year "${CMAKE_PROJECT_VERSION_MAJOR}")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_resource.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND farrowick-version-resource "${output}" "${version}"
      "CompanyName=Farrowick contributors"
      "FileDescription=Interdigital band-pass filter designer"
      "FileVersion=${version}"
      "InternalName=Farrowick"
      "LegalCopyright=Copyright (C) ${year} Farrowick contributors"
      "LegalTrademarks=None"
      "OriginalFilename=Farrowick.exe"
      "ProductName=Farrowick"
      "ProductVersion=${version}"
      "Comments=Four-pole interdigital band-pass filter calculator"
    DEPENDS farrowick-version-resource
    COMMENT "Writing the version resource of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

# Text as a C string literal's contents.
function(farrowick_c_string_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
