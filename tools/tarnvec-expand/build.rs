//! Compiles the command-line tool (the C++ files next to this crate) and the
//! expansion engine (`src/` of the repository) with the system's C++
//! compiler and links the objects into the binary, whose `main` is the
//! tool's. `CXX` (default `c++`, may name a wrapper such as `ccache g++`),
//! `CXXFLAGS` and `CXXSTDLIB` (default `stdc++`) are honoured.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{exit, Child, Command};

fn main() {
    let manifest = PathBuf::from(env::var("CARGO_MANIFEST_DIR").unwrap());
    let engine = manifest.join("../../src");
    let out = PathBuf::from(env::var("OUT_DIR").unwrap());
    println!("cargo:rerun-if-changed={}", engine.display());
    println!("cargo:rerun-if-changed={}", manifest.display());
    for name in ["CXX", "CXXFLAGS", "CXXSTDLIB"] {
        println!("cargo:rerun-if-env-changed={name}");
    }

    let mut sources = Vec::new();
    collect(&engine, true, &mut sources);
    collect(&manifest, false, &mut sources);
    sources.sort();

    let cxx = env::var("CXX").ok().filter(|c| !c.trim().is_empty());
    let cxx = cxx.unwrap_or_else(|| "c++".into());
    let mut words = cxx.split_whitespace();
    let compiler = words.next().unwrap().to_string();
    let mut flags: Vec<String> = words.map(String::from).collect();
    flags.extend(["-std=c++20", "-O2"].map(String::from));
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(String::from));
    }
    for include in [&engine, &manifest] {
        flags.push(format!("-I{}", include.display()));
    }

    let jobs: usize = env::var("NUM_JOBS").ok().and_then(|n| n.parse().ok()).unwrap_or(1);
    let mut running: Vec<Child> = Vec::new();
    let mut failed = 0;
    let mut objects = Vec::new();
    for (i, source) in sources.iter().enumerate() {
        if running.len() >= jobs.max(1) {
            failed += wait(running.remove(0));
        }
        let stem = source.file_stem().unwrap().to_string_lossy();
        let object = out.join(format!("{i}-{stem}.o"));
        let child = Command::new(&compiler)
            .args(&flags)
            .arg("-c")
            .arg(source)
            .arg("-o")
            .arg(&object)
            .spawn()
            .unwrap_or_else(|e| fail(&format!("cannot run the C++ compiler `{compiler}`: {e}")));
        running.push(child);
        objects.push(object);
    }
    for child in running {
        failed += wait(child);
    }
    if failed > 0 {
        fail(&format!("{failed} of {} C++ files failed to compile; see above", sources.len()));
    }
    for object in &objects {
        println!("cargo:rustc-link-arg-bins={}", object.display());
    }
    let stdlib = env::var("CXXSTDLIB").unwrap_or_else(|_| "stdc++".into());
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-arg-bins=-l{stdlib}");
    }
}

/// The `.cpp` files of `dir` (and of its subdirectories when `recurse`).
fn collect(dir: &Path, recurse: bool, sources: &mut Vec<PathBuf>) {
    let entries = fs::read_dir(dir)
        .unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())));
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

fn wait(mut child: Child) -> usize {
    match child.wait() {
        Ok(status) if status.success() => 0,
        _ => 1,
    }
}

fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    exit(1);
}
