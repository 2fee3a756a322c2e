# The real vorn program, headless, driven by a key script and read back
# through its screen dumps.
vorn_script_test(vorn_headless_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_vorn.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn)
