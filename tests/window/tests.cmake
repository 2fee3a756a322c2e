# The real window: vorn under Xvfb, typed at with xdotool and photographed.
# Skipped (exit 77) where Xvfb, xdotool or ImageMagick is missing.
add_test(NAME vorn_real_window
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/window_test.sh ${CMAKE_BINARY_DIR}/bin/vorn)
set_tests_properties(vorn_real_window PROPERTIES
  ENVIRONMENT "VORN_NET_LOOPBACK_ONLY=1" SKIP_RETURN_CODE 77 TIMEOUT 120)
