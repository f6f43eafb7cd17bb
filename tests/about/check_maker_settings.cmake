# The maker settings accept host names and addresses and nothing that could
# turn the About link into another URL.
#   cmake -DSETTINGS=<MakerSettings.cmake> -P check_maker_settings.cmake
set(good_hosts "www.example.org" "localhost" "xn--80aa.example" "a-b.c9")
set(bad_hosts "" "http://www.example.org" "www.example.org/" "www.example.org:8080"
    "user@www.example.org" "a b" "-a.example" "a-.example" "a..example" ".example"
    "example.org?q" "example.org#x" "exa\"mple.org" "пример.рф")
set(good_emails "info@example.org" "first.last+tag@mail.example.org")
set(bad_emails "" "info" "@example.org" "info@" "info@http://example.org"
    "a b@example.org" "info@example.org>" "mailto:info@example.org")

function(expect setting value accepted)
  execute_process(COMMAND ${CMAKE_COMMAND} "-D${setting}=${value}" -P ${SETTINGS}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if((rc EQUAL 0) AND NOT accepted)
    message(SEND_ERROR "${setting}='${value}' was accepted")
  elseif(NOT (rc EQUAL 0) AND accepted)
    message(SEND_ERROR "${setting}='${value}' was rejected")
  endif()
endfunction()

foreach(v IN LISTS good_hosts)
  expect(TARNELA_MAKER_HOST "${v}" TRUE)
endforeach()
foreach(v IN LISTS bad_hosts)
  expect(TARNELA_MAKER_HOST "${v}" FALSE)
endforeach()
foreach(v IN LISTS good_emails)
  expect(TARNELA_MAKER_EMAIL "${v}" TRUE)
endforeach()
foreach(v IN LISTS bad_emails)
  expect(TARNELA_MAKER_EMAIL "${v}" FALSE)
endforeach()
