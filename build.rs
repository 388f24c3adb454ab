//! Compiles the C++ expansion engine under `src/` into a static library and
//! links it into the proc-macro. The compiler comes from `CXX` (which may
//! name a wrapper such as `ccache g++`), extra flags from `CXXFLAGS`, the
//! archiver from `AR`, the C++ library to link from `CXXSTDLIB`; how they
//! are found on each host, and the flags of GCC-like and MSVC-like
//! compilers, is `engine_build/toolchain.rs`. On Linux and macOS the
//! script uses the standard library only; on Windows hosts (and elsewhere
//! with the `cc` feature, which tests that path) the `cc` crate finds the
//! compiler, since Visual Studio's is not on the `PATH`.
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

#[path = "engine_build/compile.rs"]
mod compile;
#[path = "engine_build/toolchain.rs"]
mod toolchain;
#[cfg(any(windows, feature = "cc"))]
#[path = "engine_build/windows.rs"]
mod windows;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Stdio;

use compile::{compile_all, fail, Unit};
use toolchain::Profile;

/// The most batches worth compiling in parallel (see `bench/build-time.sh`,
/// 15 cores): with Clang, the costliest of four batches takes 11% fewer
/// instructions than that of three and the four 8% more than the three, and
/// in paired clean builds four took 3 to 6% less wall time than three for
/// 5 to 7% more CPU time; five or more saved little more wall time for
/// twice that CPU. GCC spends more on each file's own code, and six
/// batches kept most of the wall time of fifteen at 60% of their CPU time.
const MAX_BATCHES_CLANG: usize = 4;
const MAX_BATCHES_OTHER: usize = 6;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=engine_build");
    for var in toolchain::ENV_VARS {
        println!("cargo:rerun-if-env-changed={var}");
    }
    for var in ["TARNVEC_CXX_DEBUG", "TARNVEC_UNITY", "TARNVEC_BATCHES"] {
        println!("cargo:rerun-if-env-changed={var}");
    }
    let src = PathBuf::from(var("CARGO_MANIFEST_DIR").unwrap()).join("src");
    let out = PathBuf::from(var("OUT_DIR").unwrap());

    let mut sources = Vec::new();
    scan(&src, &mut sources);
    if sources.is_empty() {
        fail("no C++ sources found under src/");
    }

    let toolchain = toolchain::find();
    // Proc-macros build at opt-level 0 unless the user's profile says
    // otherwise; follow cargo rather than forcing an optimised build.
    let opt_level = var("OPT_LEVEL").unwrap_or_default();
    let profile = Profile {
        opt_level: &opt_level,
        debug_info: var("DEBUG").as_deref() == Some("true")
            && var("TARNVEC_CXX_DEBUG").as_deref() == Some("1"),
    };
    let flags = toolchain.flags(&profile, &[&src]);

    let jobs = var("NUM_JOBS")
        .and_then(|n| n.parse().ok())
        .unwrap_or(1usize)
        .max(1);
    let batches = if var("TARNVEC_UNITY").as_deref() == Some("0") {
        sources.len()
    } else if let Some(n) = var("TARNVEC_BATCHES").and_then(|n| n.parse::<usize>().ok()) {
        n.max(1)
    } else {
        jobs.min(if toolchain.compiler.is_named("clang") {
            MAX_BATCHES_CLANG
        } else {
            MAX_BATCHES_OTHER
        })
    };
    let dir = out.join("engine");
    fs::create_dir_all(&dir)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {e}", dir.display())));
    let units = write_batches(&sources, batches, &dir, toolchain.object_extension());
    compile_all(&toolchain, &flags, &units, jobs);

    // The file that rustc looks for under `static=tarnvec_engine`.
    let msvc = toolchain::target_is("CARGO_CFG_TARGET_ENV", "msvc");
    let library = out.join(if msvc {
        "tarnvec_engine.lib"
    } else {
        "libtarnvec_engine.a"
    });
    let _ = fs::remove_file(&library);
    let archived = toolchain
        .archive(&library, &units)
        .stdout(Stdio::null())
        .status();
    if !archived.is_ok_and(|s| s.success()) {
        fail(&format!(
            "`{}` could not build {}; set AR to an archiver",
            toolchain.archiver.program,
            library.display()
        ));
    }

    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=tarnvec_engine");
    if let Some(stdlib) = toolchain::cxx_stdlib() {
        println!("cargo:rustc-link-lib={stdlib}");
    }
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

/// `source` as an include: its whole path, with `/` between the parts on
/// Windows too, which MSVC and MinGW-w64 both read.
fn include_name(source: &Path) -> String {
    let name = source.display().to_string();
    #[cfg(windows)]
    let name = name.replace('\\', "/");
    name
}

/// Splits the sources into `count` batches of about equal cost (costliest
/// file first, into the lightest batch) and writes one file per batch that
/// includes its members. Returns each batch's file and object.
///
/// A file's cost is its number of lines of code that do not end in `,`:
/// that tracks compile time better than bytes or `;`, which the Unicode
/// tables and the lexer's many short statements would dominate, and leaves
/// out the rows of tables and of long argument lists.
fn write_batches(sources: &[PathBuf], count: usize, dir: &Path, object: &str) -> Vec<Unit> {
    let count = count.min(sources.len());
    let mut sized: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (code_lines(&fs::read(s).unwrap_or_default()), s))
        .collect();
    // Ties go by path, so the batches do not depend on the directory order.
    sort_descending(&mut sized);
    let mut batches: Vec<(u64, String)> = vec![(0, String::new()); count];
    for (size, source) in sized {
        let lightest = (0..count).min_by_key(|&k| batches[k].0).unwrap();
        batches[lightest].0 += size;
        batches[lightest].1 += &format!("#include \"{}\"\n", include_name(source));
    }
    let mut units = Vec::new();
    for (k, (_, includes)) in batches.into_iter().enumerate() {
        let file = dir.join(format!("batch_{k}.cpp"));
        let text = format!("// Generated by build.rs: one batch of engine sources.\n{includes}");
        fs::write(&file, text)
            .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", file.display())));
        let object = file.with_extension(object);
        units.push(Unit {
            source: file,
            object,
        });
    }
    units
}

/// Orders `items` from the greatest to the least. An insertion sort: a few
/// dozen sources need no more, and the standard library's sorts are generic
/// code that this script, compiled in every clean build, would spend more
/// time compiling than sorting.
fn sort_descending<T: Ord>(items: &mut [T]) {
    for i in 1..items.len() {
        let mut j = i;
        while j > 0 && items[j - 1] < items[j] {
            items.swap(j - 1, j);
            j -= 1;
        }
    }
}

/// The lines of `text` that hold code other than a row of a list.
fn code_lines(text: &[u8]) -> u64 {
    text.split(|&b| b == b'\n')
        .map(<[u8]>::trim_ascii)
        .filter(|l| !l.is_empty() && !l.starts_with(b"//") && !l.ends_with(b","))
        .count() as u64
}
