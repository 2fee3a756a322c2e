# The service tests run simulated units in-process (vorn_sim).
if(TARGET test_service)
  target_link_libraries(test_service PRIVATE vorn_sim)
endif()
