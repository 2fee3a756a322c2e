# The checkout tests run a simulated unit in-process (vorn_sim) on UDP loopback.
if(TARGET test_checkout)
  target_link_libraries(test_checkout PRIVATE vorn_sim)
endif()
