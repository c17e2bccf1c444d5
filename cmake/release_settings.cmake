# The configure's refusal of a release build that would ship with the placeholder server or that
# would start a full setup signed by anyone: both are settings a vendor forgets, not choices.

set(PH_PLACEHOLDER_SERVER "downloads.pixelharbour.example")

# Whether the server names this machine (localhost, 127.x.x.x, [::1]), with or without a port.
function(ph_is_loopback_server out server)
  string(TOLOWER "${server}" server)
  string(REGEX REPLACE ":[0-9]+$" "" host "${server}")
  if(host MATCHES "^(localhost|127\\.[0-9]+\\.[0-9]+\\.[0-9]+|\\[::1\\])$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(ph_check_release_settings)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  if(NOT type MATCHES "^(RELEASE|MINSIZEREL|RELWITHDEBINFO)$")
    return()
  endif()
  ph_is_loopback_server(loopback "${PIXELHARBOUR_SERVER}")
  if(loopback)
    return()
  endif()
  set(problems "")
  if(PIXELHARBOUR_SERVER STREQUAL PH_PLACEHOLDER_SERVER AND NOT PIXELHARBOUR_ALLOW_PLACEHOLDER_SERVER)
    string(APPEND problems
      "\n  PIXELHARBOUR_SERVER is still the placeholder ${PH_PLACEHOLDER_SERVER}: give your own "
      "server (-DPIXELHARBOUR_SERVER=host[:port]), or -DPIXELHARBOUR_ALLOW_PLACEHOLDER_SERVER=ON "
      "to build with the placeholder all the same.")
  endif()
  if(PIXELHARBOUR_SIGNER STREQUAL "" AND NOT PIXELHARBOUR_ALLOW_ANY_SIGNER)
    string(APPEND problems
      "\n  PIXELHARBOUR_SIGNER is empty: the program would start a full setup signed by anyone "
      "with a trusted code-signing certificate. Give your publisher's common name "
      "(-DPIXELHARBOUR_SIGNER=\"Example Software Ltd\"), or -DPIXELHARBOUR_ALLOW_ANY_SIGNER=ON to "
      "accept any trusted signer.")
  endif()
  if(problems)
    message(FATAL_ERROR "A ${CMAKE_BUILD_TYPE} build needs the vendor's settings:${problems}")
  endif()
endfunction()
