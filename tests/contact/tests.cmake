# The contact tests run simulated units in-process (vorn_sim), and the
# end-to-end test runs the real vorn against the vorn-sim program.
if(TARGET test_contact)
  target_link_libraries(test_contact PRIVATE vorn_sim)
  add_dependencies(test_contact vorn vorn-sim)
endif()
vorn_script_test(vorn_contact_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_contact.sh
                 ${CMAKE_BINARY_DIR}/bin ${PROJECT_SOURCE_DIR})
