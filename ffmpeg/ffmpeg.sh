#!/bin/sh
# Transcode script: runs ffmpeg with exactly the arguments it was given.
exec ffmpeg "$@"
