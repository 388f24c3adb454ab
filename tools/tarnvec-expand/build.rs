//! Compiles the command-line tool (the C++ files next to this crate) and the
//! expansion engine (`src/` of the repository) with the host's C++ compiler
//! and links the objects into the binary, whose `main` is the tool's. The
//! compiler is found as for the `tarnvec_derive` crate, by the same code
//! (`engine_build/` of the repository): `CXX` (may name a wrapper such as
//! `ccache g++`), `CXXFLAGS`, `CXXSTDLIB`, and on Windows hosts (or with
//! the `cc` feature) the `cc` crate, which finds Visual Studio's compiler.

#[path = "../../engine_build/compile.rs"]
mod compile;
// The tool links its objects directly, without the archive step.
#[allow(dead_code)]
#[path = "../../engine_build/toolchain.rs"]
mod toolchain;
#[cfg(any(windows, feature = "cc"))]
#[path = "../../engine_build/windows.rs"]
mod windows;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

use compile::{compile_all, fail, Unit};
use toolchain::Profile;

fn main() {
    let manifest = PathBuf::from(env::var("CARGO_MANIFEST_DIR").unwrap());
    let engine = manifest.join("../../src");
    let out = PathBuf::from(env::var("OUT_DIR").unwrap());
    println!("cargo:rerun-if-changed={}", engine.display());
    println!("cargo:rerun-if-changed={}", manifest.display());
    println!(
        "cargo:rerun-if-changed={}",
        manifest.join("../../engine_build").display()
    );
    for name in toolchain::ENV_VARS {
        println!("cargo:rerun-if-env-changed={name}");
    }

    let mut sources = Vec::new();
    collect(&engine, true, &mut sources);
    collect(&manifest, false, &mut sources);
    sources.sort();

    let toolchain = toolchain::find();
    let profile = Profile {
        opt_level: "2",
        debug_info: false,
    };
    let flags = toolchain.flags(&profile, &[&engine, &manifest]);
    let units: Vec<Unit> = sources
        .into_iter()
        .enumerate()
        .map(|(i, source)| {
            let stem = source.file_stem().unwrap().to_string_lossy().into_owned();
            let object = out.join(format!("{i}-{stem}.{}", toolchain.object_extension()));
            Unit { source, object }
        })
        .collect();
    let jobs: usize = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or(1);
    compile_all(&toolchain, &flags, &units, jobs);

    for unit in &units {
        println!("cargo:rustc-link-arg-bins={}", unit.object.display());
    }
    // After the objects, which need it; MSVC's objects name their runtime
    // themselves.
    if let Some(stdlib) = toolchain::cxx_stdlib() {
        println!("cargo:rustc-link-arg-bins=-l{stdlib}");
    }
}

/// The `.cpp` files of `dir` (and of its subdirectories when `recurse`).
fn collect(dir: &Path, recurse: bool, sources: &mut Vec<PathBuf>) {
    let entries =
        fs::read_dir(dir).unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())));
    for entry in entries {
        let path = entry.unwrap().path();
        if path.is_dir() {
            if recurse {
                collect(&path, true, sources);
            }
        } else if path.extension().is_some_and(|e| e == "cpp") {
            sources.push(path);
        }
    }
}
