# One QtTest program per control; they need a real X server with a window
# manager (scripts/with-desktop.sh), not the offscreen platform. They take the
# keyboard focus and the clipboard, which the display shares, so they run one
# at a time.
foreach(test
    HandlerDispatchTest
    TLabelTest
    TPanelTest
    TPBNumEditTest
    TResizeKitTest
    TSpinButtonTest)
  set(target platform_${test})
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
  target_link_libraries(${target} PRIVATE farrowick_widgets Qt6::Test)
  add_test(NAME platform.${test} COMMAND ${target})
  set_tests_properties(platform.${test} PROPERTIES
    ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=unset:"
    LABELS gui
    RESOURCE_LOCK x11_desktop)
endforeach()
