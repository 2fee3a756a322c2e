# The real window: vorn under Xvfb, typed at with xdotool and photographed.
# Skipped (exit 77) where Xvfb, xdotool or ImageMagick is missing.
add_test(NAME vorn_real_window
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/window_test.sh ${CMAKE_BINARY_DIR}/bin/vorn)
set_tests_properties(vorn_real_window PROPERTIES
  ENVIRONMENT "VORN_NET_LOOPBACK_ONLY=1" SKIP_RETURN_CODE 77 TIMEOUT 120)

# The window on a 1920 x 1080 screen: factor 2 at start, the border of a
# larger window, a click through it on a menu item.
add_test(NAME vorn_window_fit
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fit_test.sh ${CMAKE_BINARY_DIR}/bin/vorn)
set_tests_properties(vorn_window_fit PROPERTIES
  ENVIRONMENT "VORN_NET_LOOPBACK_ONLY=1" SKIP_RETURN_CODE 77 TIMEOUT 120)
