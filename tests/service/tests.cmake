# The service tests run the commands against the simulated unit, so they
# link the simulator's library.
if(TARGET test_service)
  target_link_libraries(test_service PRIVATE vorn_sim)
endif()
