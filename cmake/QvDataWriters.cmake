# The tests and benchmarks of these libraries write the data they read with the project's own
# writers: hierarchy records with the bank writer, media with the media writer, model files with
# the model writer. One table for both: "<library>=<writer>,<writer>...".
set(QV_DATA_WRITERS
  "sound_engine=tools_bankwriter,tools_mediawriter"
  "sound_music=tools_bankwriter,tools_mediawriter"
  "sound_plugins=tools_bankwriter,tools_mediawriter"
  "sound_system=tools_bankwriter,tools_mediawriter"
  "sound_stream=tools_mediawriter"
  "graphics=tools_modelwriter")

# qv_link_data_writers(<suffix>): links each table library's <library><suffix> target (_tests or
# _bench), where it exists, with its writers.
function(qv_link_data_writers suffix)
  foreach(entry IN LISTS QV_DATA_WRITERS)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 library)
    list(GET parts 1 writers)
    string(REPLACE "," ";" writers "${writers}")
    if(TARGET ${library}${suffix})
      foreach(writer IN LISTS writers)
        if(TARGET ${writer})
          target_link_libraries(${library}${suffix} PRIVATE ${writer})
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
