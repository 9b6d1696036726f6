# The Qt-free stand-ins: private-profile files, the settings number rule, the
# version-resource functions and the lookup of the program's own file.
target_sources(farrowick_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PrivateProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileInt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgramFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionApi.cpp
)
