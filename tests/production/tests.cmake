# The production bench tests play the supplies, the unit and the JTAG target
# with the simulator's library.
if(TARGET test_production)
  target_link_libraries(test_production PRIVATE vorn_sim)
endif()
