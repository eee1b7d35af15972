# What the tests and benchmarks of a library link beside it: the project's writers of the data
# they read (hierarchy records with the bank writer, media with the media writer, model files
# with the model writer) and, for the packed Vorbis path, the standard decoder it is compared with
# and the stream library its voices play through. One table for both:
# "<library>=<target>,<target>...".
set(QV_CHECK_LINKS
  "sound_engine=tools_bankwriter,tools_mediawriter"
  "sound_music=tools_bankwriter,tools_mediawriter"
  "sound_plugins=tools_bankwriter,tools_mediawriter"
  "sound_system=tools_bankwriter,tools_mediawriter"
  "sound_stream=tools_mediawriter"
  "graphics=tools_modelwriter"
  "tools_vorbispacker=PkgConfig::VORBISFILE,sound_stream,tools_bankwriter,tools_mediawriter")

# qv_link_checks(<suffix>): links each table library's <library><suffix> target (_tests or
# _bench), where it exists, with the table's targets.
function(qv_link_checks suffix)
  if(TARGET tools_vorbispacker${suffix})
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
  endif()
  foreach(entry IN LISTS QV_CHECK_LINKS)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 library)
    list(GET parts 1 linked)
    string(REPLACE "," ";" linked "${linked}")
    if(TARGET ${library}${suffix})
      foreach(target IN LISTS linked)
        if(TARGET ${target})
          target_link_libraries(${library}${suffix} PRIVATE ${target})
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
