# The production tests run simulated units in-process (vorn_sim), on UDP
# loopback and on pseudo-terminals (the bar-code scanner).
if(TARGET test_production)
  target_link_libraries(test_production PRIVATE vorn_sim)
endif()
