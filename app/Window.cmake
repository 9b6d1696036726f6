if(FARROWICK_WITH_GUI)
  # The program itself: the one window over the shared core.
  add_executable(Farrowick WIN32 main.cpp resources/farrowick.qrc)
  set_target_properties(Farrowick PROPERTIES AUTORCC ON)
  target_link_libraries(Farrowick PRIVATE farrowick_drawingmenu)

  # The drawing's context menu and what it starts.
  add_library(farrowick_drawingmenu STATIC DrawingMenu.cpp FieldSolverCheck.cpp)
  target_link_libraries(farrowick_drawingmenu PUBLIC farrowick_widgets farrowick_response)
endif()
if(FARROWICK_WITH_GUI)
  farrowick_embed_version_resource(Farrowick)
  # Keeps its name: the version label looks for the resource in the program's
  # own folder as Farrowick.exe, then Farrowick.
  install(TARGETS Farrowick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
