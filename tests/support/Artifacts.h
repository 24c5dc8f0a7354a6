#pragma once
// The one place tests take the folder for the pictures they write (screenshots and painted samples for a
// person to look at): the folder the environment names in VORN_ARTIFACT_DIR, so that runs side by side
// each keep their own pictures; without it the build tree's artifacts folder (VORN_DEFAULT_ARTIFACT_DIR,
// which every test executable gets).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef VORN_DEFAULT_ARTIFACT_DIR
#define VORN_DEFAULT_ARTIFACT_DIR "artifacts"
#endif

// The folder, created when missing.
inline std::string ArtifactDir() {
  const char* named = std::getenv("VORN_ARTIFACT_DIR");
  std::string dir = named && *named ? named : VORN_DEFAULT_ARTIFACT_DIR;
  std::error_code ignored;  // a folder that cannot be made shows as a failed write of the picture
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

// The path of one picture in the folder, e.g. ArtifactPath("x11-form.png").
inline std::string ArtifactPath(const std::string& name) { return ArtifactDir() + "/" + name; }
