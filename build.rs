//! Compiles the C++ expansion engine under `src/` into a static library and
//! links it into the proc-macro, with the standard library only: the compiler
//! comes from `CXX` (which may name a wrapper such as `ccache g++`; when it is
//! unset, `clang++` if it is on the `PATH`, which compiles this unoptimised
//! code in about two thirds of GCC's time, else `c++`), extra flags from
//! `CXXFLAGS`, the archiver from `AR` (default `ar`).
//!
//! Every user pays for this script in each clean build, so it is kept small:
//! it is compiled before it runs. The sources are compiled in a few batches,
//! one generated file per batch that includes its members, so the standard
//! headers and the template code that every file instantiates are compiled
//! once per batch instead of once per file. That shared part is about a
//! third of a Clang batch at -O0 (0.1 of 0.3 s), so each batch beyond the
//! first costs CPU for little wall time: at most `MAX_BATCHES_CLANG` or
//! `MAX_BATCHES_OTHER`, never more than `NUM_JOBS`. `TARNVEC_BATCHES=N` sets
//! the number (for measurements), `TARNVEC_UNITY=0` compiles every file on
//! its own.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{exit, Child, Command};

/// The most batches worth compiling in parallel (see `bench/build-time.sh`,
/// 15 cores): with Clang, five or eight batches ran the script at most
/// 0.05 s faster than three, at up to twice the CPU time; GCC spends more
/// on each file's own code, and six batches kept most of the wall time of
/// fifteen at 60% of their CPU time.
const MAX_BATCHES_CLANG: usize = 3;
const MAX_BATCHES_OTHER: usize = 6;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    for var in [
        "CXX",
        "CXXFLAGS",
        "AR",
        "CXXSTDLIB",
        "TARNVEC_CXX_DEBUG",
        "TARNVEC_UNITY",
        "TARNVEC_BATCHES",
    ] {
        println!("cargo:rerun-if-env-changed={var}");
    }
    let src = PathBuf::from(var("CARGO_MANIFEST_DIR").unwrap()).join("src");
    let out = PathBuf::from(var("OUT_DIR").unwrap());

    let mut sources = Vec::new();
    scan(&src, &mut sources);
    sources.sort();
    if sources.is_empty() {
        fail("no C++ sources found under src/");
    }

    let cxx = var("CXX")
        .filter(|c| !c.trim().is_empty())
        .unwrap_or_else(default_compiler);
    let mut words = cxx.split_whitespace();
    let compiler = words.next().unwrap().to_string();
    let mut flags: Vec<String> = words.map(String::from).collect();
    flags.push("-std=c++20".into());
    flags.push("-fPIC".into());
    // Proc-macros build at opt-level 0 unless the user's profile says
    // otherwise; follow cargo rather than forcing an optimised build.
    flags.push(
        match var("OPT_LEVEL").as_deref() {
            Some("1") => "-O1",
            Some("2") => "-O2",
            Some("3") => "-O3",
            Some("s") => "-Os",
            Some("z") => "-Oz",
            _ => "-O0",
        }
        .into(),
    );
    if var("DEBUG").as_deref() == Some("true") && var("TARNVEC_CXX_DEBUG").as_deref() == Some("1") {
        flags.push("-g".into());
    }
    if let Some(extra) = var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(String::from));
    }
    flags.push("-I".into());
    flags.push(src.display().to_string());

    let jobs = var("NUM_JOBS")
        .and_then(|n| n.parse().ok())
        .unwrap_or(1usize)
        .max(1);
    let batches = if var("TARNVEC_UNITY").as_deref() == Some("0") {
        sources.len()
    } else if let Some(n) = var("TARNVEC_BATCHES").and_then(|n| n.parse::<usize>().ok()) {
        n.max(1)
    } else {
        let clang = Path::new(&compiler)
            .file_name()
            .is_some_and(|name| name.to_string_lossy().contains("clang"));
        jobs.min(if clang {
            MAX_BATCHES_CLANG
        } else {
            MAX_BATCHES_OTHER
        })
    };
    let dir = out.join("engine");
    fs::create_dir_all(&dir)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", dir.display())));
    let units = write_batches(&sources, batches, &dir);

    // Run at most `jobs` compilers at a time; their diagnostics go straight
    // to this script's stderr, which cargo shows when the build fails.
    let mut running: Vec<Child> = Vec::new();
    let mut failed = 0;
    for (source, object) in &units {
        if running.len() == jobs {
            wait_for(running.remove(0), &mut failed);
        }
        let child = Command::new(&compiler)
            .args(&flags)
            .arg("-c")
            .arg(source)
            .arg("-o")
            .arg(object)
            .spawn()
            .unwrap_or_else(|e| {
                fail(&format!("could not run the C++ compiler `{compiler}` ({e}); set CXX to a C++20 compiler"))
            });
        running.push(child);
    }
    for child in running {
        wait_for(child, &mut failed);
    }
    if failed > 0 {
        fail(&format!(
            "the C++ expansion engine failed to compile with `{compiler}` ({} of {} compiler runs); see the compiler output above, or set CXX to another C++20 compiler",
            failed,
            units.len()
        ));
    }

    let library = out.join("libtarnvec_engine.a");
    let _ = fs::remove_file(&library);
    let ar = var("AR").unwrap_or_else(|| "ar".into());
    let archived = Command::new(&ar)
        .arg("crs")
        .arg(&library)
        .args(units.iter().map(|(_, object)| object))
        .status();
    if !archived.is_ok_and(|s| s.success()) {
        fail(&format!(
            "`{ar} crs` could not build {}; set AR to an archiver",
            library.display()
        ));
    }

    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=tarnvec_engine");
    let stdlib = var("CXXSTDLIB").unwrap_or_else(|| {
        let os = var("CARGO_CFG_TARGET_OS").unwrap_or_default();
        let llvm = ["macos", "ios", "freebsd", "openbsd"].contains(&os.as_str());
        (if llvm { "c++" } else { "stdc++" }).into()
    });
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib={stdlib}");
    }
}

/// `clang++` when it is on the `PATH`, else `c++`.
fn default_compiler() -> String {
    let on_path = env::var_os("PATH")
        .is_some_and(|path| env::split_paths(&path).any(|dir| dir.join("clang++").is_file()));
    (if on_path { "clang++" } else { "c++" }).into()
}

fn var(name: &str) -> Option<String> {
    env::var_os(name).map(|v| v.to_string_lossy().into_owned())
}

/// Collects the `.cpp` files below `dir` and asks cargo to rerun this script
/// when any source or header changes, or a directory gains or loses a file.
fn scan(dir: &Path, sources: &mut Vec<PathBuf>) {
    println!("cargo:rerun-if-changed={}", dir.display());
    let entries =
        fs::read_dir(dir).unwrap_or_else(|e| fail(&format!("cannot read {}: {e}", dir.display())));
    for entry in entries.flatten() {
        let path = entry.path();
        if path.is_dir() {
            scan(&path, sources);
            continue;
        }
        match path.extension().and_then(|e| e.to_str()) {
            Some("cpp") => {
                println!("cargo:rerun-if-changed={}", path.display());
                sources.push(path);
            }
            Some("h") => println!("cargo:rerun-if-changed={}", path.display()),
            _ => {}
        }
    }
}

/// Splits the sources into `count` batches of about equal cost (costliest
/// file first, into the lightest batch) and writes one file per batch that
/// includes its members. Returns each batch's file and object.
///
/// A file's cost is its number of `;`: statements track compile time far
/// better than bytes, which the Unicode tables would dominate.
fn write_batches(sources: &[PathBuf], count: usize, dir: &Path) -> Vec<(PathBuf, PathBuf)> {
    let count = count.min(sources.len());
    let mut sized: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| {
            let text = fs::read(s).unwrap_or_default();
            (text.iter().filter(|&&b| b == b';').count() as u64, s)
        })
        .collect();
    sized.sort_by(|a, b| b.cmp(a));
    let mut batches: Vec<(u64, String)> = vec![(0, String::new()); count];
    for (size, source) in sized {
        let lightest = (0..count).min_by_key(|&k| batches[k].0).unwrap();
        batches[lightest].0 += size;
        batches[lightest].1 += &format!("#include \"{}\"\n", source.display());
    }
    let mut units = Vec::new();
    for (k, (_, includes)) in batches.into_iter().enumerate() {
        let file = dir.join(format!("batch_{k}.cpp"));
        let text = format!("// Generated by build.rs: one batch of engine sources.\n{includes}");
        fs::write(&file, text)
            .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", file.display())));
        units.push((file.clone(), file.with_extension("o")));
    }
    units
}

fn wait_for(mut child: Child, failed: &mut usize) {
    if !child.wait().is_ok_and(|s| s.success()) {
        *failed += 1;
    }
}

/// Ends the build with `message` and no panic backtrace: what matters is the
/// compiler output printed before it.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    exit(1);
}
