# Run by bench/run.sh before the benchmarks that need them: installs the system wallpapers the photos are made from.
if ! ls /usr/share/wallpapers/*/contents/images/2560x1600.jpg >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends plasma-workspace-wallpapers
fi
