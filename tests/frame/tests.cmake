# The real vorn program, headless, driven by a key script and read back
# through its screen dumps.
add_test(NAME vorn_headless_end_to_end
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/e2e_vorn.sh ${CMAKE_BINARY_DIR}/bin/vorn)
set_tests_properties(vorn_headless_end_to_end PROPERTIES
  ENVIRONMENT "VORN_NET_LOOPBACK_ONLY=1;SDL_VIDEODRIVER=dummy" TIMEOUT 120)
