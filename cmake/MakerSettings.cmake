# The maker's addresses shown in the About window, checked so that a build can
# only ever show a host name and open http://<host>/. Also runs on its own:
#   cmake -DTARNELA_MAKER_HOST=... -DTARNELA_MAKER_EMAIL=... -P MakerSettings.cmake
set(TARNELA_MAKER_HOST "www.example.org" CACHE STRING
    "Host name of the maker's web site (no scheme, no path)")
set(TARNELA_MAKER_EMAIL "info@example.org" CACHE STRING
    "The maker's contact e-mail address")

set(_label "[A-Za-z0-9]([-A-Za-z0-9]*[A-Za-z0-9])?")
set(_host "${_label}(\\.${_label})*")
string(LENGTH "${TARNELA_MAKER_HOST}" _host_length)
if(NOT TARNELA_MAKER_HOST MATCHES "^${_host}$" OR _host_length GREATER 253)
  message(FATAL_ERROR "TARNELA_MAKER_HOST must be a host name such as www.example.org, "
                      "without scheme, port or path; got '${TARNELA_MAKER_HOST}'")
endif()
if(NOT TARNELA_MAKER_EMAIL MATCHES "^[-A-Za-z0-9._+]+@${_host}$")
  message(FATAL_ERROR "TARNELA_MAKER_EMAIL must be an address such as info@example.org; "
                      "got '${TARNELA_MAKER_EMAIL}'")
endif()
