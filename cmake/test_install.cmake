# Installs the build into a temporary root (DESTDIR, prefix /usr) and runs the installed
# mirelo-cli there: --help, `db check` on a new data folder, and a line in the language chosen
# in that folder's settings, read from the installed language files.
#   cmake -DBUILD=<build dir> -DWORK=<scratch dir> -P test_install.cmake
cmake_minimum_required(VERSION 3.25)

function(fail what)
  message(FATAL_ERROR "install test: ${what}")
endfunction()

file(REMOVE_RECURSE ${WORK})
set(root ${WORK}/root)
set(home ${WORK}/home)
file(MAKE_DIRECTORY ${home})

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
                        ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("cmake --install failed: ${out}${err}")
endif()

foreach(f bin/mirelo-cli bin/mirelo-termsim share/mirelo/Chinese.ind share/mirelo/English.ind
          share/mirelo/NoPhoto.bmp lib/systemd/system/mirelo-serve.service
          lib/systemd/user/mirelo-serve.service lib/sysusers.d/mirelo.conf)
  if(NOT EXISTS ${root}/usr/${f})
    fail("${f} was not installed")
  endif()
endforeach()
if(EXISTS ${BUILD}/mirelo)
  foreach(f bin/mirelo share/applications/mirelo.desktop
            share/icons/hicolor/scalable/apps/mirelo.svg share/icons/hicolor/48x48/apps/mirelo.png)
    if(NOT EXISTS ${root}/usr/${f})
      fail("${f} was not installed")
    endif()
  endforeach()
endif()
file(READ ${root}/usr/lib/systemd/system/mirelo-serve.service unit)
if(NOT unit MATCHES "ExecStart=/usr/bin/mirelo-cli --home /var/lib/mirelo serve")
  fail("the service unit does not start /usr/bin/mirelo-cli serve:\n${unit}")
endif()

set(cli ${root}/usr/bin/mirelo-cli)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MIRELO_HOME ${cli} --help
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "serve")
  fail("mirelo-cli --help: ${rc}\n${out}${err}")
endif()

execute_process(COMMAND ${cli} --home ${home} db check
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("mirelo-cli db check: ${rc}\n${out}${err}")
endif()

# English, which the data folder does not hold: the installed file gives the line.
file(WRITE ${home}/DOZurov.dat "[System]\r\nLanguage=English\r\n")
execute_process(COMMAND ${cli} --home ${home} terminals add --number 1 --id 1 --name Gone
                        --tcp 127.0.0.1:1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("mirelo-cli terminals add: ${rc}\n${out}${err}")
endif()
execute_process(COMMAND ${cli} --home ${home} download
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out MATCHES "1\\[Gone\\]Cannot connect to the terminal")
  fail("the installed language file was not used: ${rc}\n${out}${err}")
endif()
if(EXISTS ${home}/English.ind)
  fail("the language file was copied into the data folder")
endif()
message(STATUS "installed into ${root} and ran from there")
