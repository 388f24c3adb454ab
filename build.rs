//! Compiles the C++ expansion engine under `src/` into a static library and
//! links it into the proc-macro. Uses only the standard library: the
//! compiler comes from `CXX` (default `c++`), the archiver from `AR`
//! (default `ar`).

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

const LIBRARY: &str = "tarnvec_engine";

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    for var in ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB", "TARNVEC_CXX_DEBUG"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let manifest_dir =
        PathBuf::from(env_var("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR is set by cargo"));
    let out_dir = PathBuf::from(env_var("OUT_DIR").expect("OUT_DIR is set by cargo"));
    let src_dir = manifest_dir.join("src");

    let tree = SourceTree::scan(&src_dir);
    for path in tree.sources.iter().chain(&tree.headers) {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    // Directories too, so that adding a source file reruns this script. A
    // rerun after a Rust-only edit is cheap: up-to-date objects are reused.
    for dir in &tree.dirs {
        println!("cargo:rerun-if-changed={}", dir.display());
    }

    let compiler = env_var("CXX").unwrap_or_else(|| "c++".into());
    let mut flags: Vec<String> = vec!["-std=c++20".into(), "-fPIC".into()];
    flags.push(optimisation_flag());
    if env_var("DEBUG").as_deref() == Some("true")
        && env_var("TARNVEC_CXX_DEBUG").as_deref() == Some("1")
    {
        flags.push("-g".into());
    }
    if let Some(extra) = env_var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(String::from));
    }
    flags.push("-I".into());
    flags.push(src_dir.display().to_string());

    let objects = compile_all(&compiler, &flags, &tree, &src_dir, &out_dir);
    archive(&objects, &out_dir);

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIBRARY}");
    let stdlib = env_var("CXXSTDLIB").unwrap_or_else(|| {
        let os = env_var("CARGO_CFG_TARGET_OS").unwrap_or_default();
        if matches!(os.as_str(), "macos" | "ios" | "freebsd" | "openbsd") {
            "c++"
        } else {
            "stdc++"
        }
        .into()
    });
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib={stdlib}");
    }
}

fn env_var(name: &str) -> Option<String> {
    env::var_os(name).map(|value: OsString| value.to_string_lossy().into_owned())
}

/// Cargo's optimisation level for this crate. Proc-macros build at level 0
/// unless the user's profile says otherwise, so that is respected.
fn optimisation_flag() -> String {
    match env_var("OPT_LEVEL").as_deref() {
        Some("1") => "-O1",
        Some("2") => "-O2",
        Some("3") => "-O3",
        Some("s") => "-Os",
        Some("z") => "-Oz",
        _ => "-O0",
    }
    .into()
}

/// The engine's sources and headers, sorted so that builds are deterministic.
struct SourceTree {
    sources: Vec<PathBuf>,
    headers: Vec<PathBuf>,
    dirs: Vec<PathBuf>,
}

impl SourceTree {
    fn scan(root: &Path) -> SourceTree {
        let mut tree = SourceTree {
            sources: Vec::new(),
            headers: Vec::new(),
            dirs: Vec::new(),
        };
        let mut pending = vec![root.to_path_buf()];
        while let Some(dir) = pending.pop() {
            let entries =
                fs::read_dir(&dir).unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()));
            for entry in entries {
                let path = entry
                    .unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()))
                    .path();
                if path.is_dir() {
                    pending.push(path);
                } else {
                    match path.extension().and_then(|e| e.to_str()) {
                        Some("cpp") => tree.sources.push(path),
                        Some("h") => tree.headers.push(path),
                        _ => {}
                    }
                }
            }
            tree.dirs.push(dir);
        }
        tree.sources.sort();
        tree.headers.sort();
        tree.dirs.sort();
        if tree.sources.is_empty() {
            panic!("no C++ sources found under {}", root.display());
        }
        tree
    }

    fn newest_header(&self) -> Option<SystemTime> {
        self.headers.iter().filter_map(|h| modified(h)).max()
    }
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

/// The object file of `source`: its path below `src/` with `/` turned into
/// `_`, so that equal file names in different directories do not collide.
fn object_path(source: &Path, src_dir: &Path, out_dir: &Path) -> PathBuf {
    let relative = source.strip_prefix(src_dir).unwrap_or(source);
    let mut name = relative.to_string_lossy().replace(['/', '\\'], "_");
    name.push_str(".o");
    out_dir.join("engine").join(name)
}

/// True when a previous run left an object that is newer than its source and
/// every header and was built with the same command.
fn is_fresh(
    object: &Path,
    source: &Path,
    command_stamp: &str,
    newest_header: Option<SystemTime>,
) -> bool {
    let (Some(object_time), Some(source_time)) = (modified(object), modified(source)) else {
        return false;
    };
    if source_time > object_time || newest_header.is_some_and(|h| h > object_time) {
        return false;
    }
    fs::read_to_string(stamp_path(object)).is_ok_and(|stamp| stamp == command_stamp)
}

fn stamp_path(object: &Path) -> PathBuf {
    object.with_extension("o.cmd")
}

fn compile_all(
    compiler: &str,
    flags: &[String],
    tree: &SourceTree,
    src_dir: &Path,
    out_dir: &Path,
) -> Vec<PathBuf> {
    fs::create_dir_all(out_dir.join("engine")).expect("cannot create the object directory");
    let jobs = env_var("NUM_JOBS")
        .and_then(|n| n.parse::<usize>().ok())
        .filter(|&n| n > 0)
        .unwrap_or_else(|| thread::available_parallelism().map_or(1, |n| n.get()));
    let newest_header = tree.newest_header();
    let command_stamp = format!("{compiler} {}", flags.join(" "));

    let objects: Vec<PathBuf> = tree
        .sources
        .iter()
        .map(|s| object_path(s, src_dir, out_dir))
        .collect();
    let todo: Vec<usize> = (0..tree.sources.len())
        .filter(|&i| !is_fresh(&objects[i], &tree.sources[i], &command_stamp, newest_header))
        .collect();

    let next = AtomicUsize::new(0);
    let failures: Mutex<Vec<String>> = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs.min(todo.len()) {
            scope.spawn(|| loop {
                let k = next.fetch_add(1, Ordering::Relaxed);
                let Some(&i) = todo.get(k) else { break };
                let (source, object) = (&tree.sources[i], &objects[i]);
                let _ = fs::remove_file(stamp_path(object));
                let result = Command::new(compiler).args(flags).arg("-c").arg(source).arg("-o").arg(object).output();
                match result {
                    Ok(output) if output.status.success() => {
                        forward_warnings(&output);
                        let _ = fs::write(stamp_path(object), &command_stamp);
                    }
                    Ok(output) => failures.lock().unwrap().push(format!(
                        "`{compiler}` failed on {} ({}):\n{}",
                        source.display(),
                        output.status,
                        String::from_utf8_lossy(&output.stderr)
                    )),
                    Err(e) => failures.lock().unwrap().push(format!(
                        "could not run the C++ compiler `{compiler}` ({e}); set CXX to a C++20 compiler"
                    )),
                }
            });
        }
    });

    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        let mut stderr = std::io::stderr().lock();
        for failure in &failures {
            let _ = writeln!(stderr, "{failure}");
        }
        fail(&format!(
            "the C++ expansion engine failed to compile ({} of {} files); see the compiler output above",
            failures.len(),
            tree.sources.len()
        ));
    }
    objects
}

/// Compiler warnings go to the build script's stderr, which cargo shows when
/// asked (`-vv`) without failing the build.
fn forward_warnings(output: &Output) {
    if !output.stderr.is_empty() {
        let _ = std::io::stderr().write_all(&output.stderr);
    }
}

fn archive(objects: &[PathBuf], out_dir: &Path) {
    let ar = env_var("AR").unwrap_or_else(|| "ar".into());
    let library = out_dir.join(format!("lib{LIBRARY}.a"));
    // Start from an empty archive so objects of deleted sources do not linger.
    let _ = fs::remove_file(&library);
    let output = Command::new(&ar)
        .arg("crs")
        .arg(&library)
        .args(objects)
        .output()
        .unwrap_or_else(|e| {
            fail(&format!(
                "could not run the archiver `{ar}` ({e}); set AR to an archiver"
            ))
        });
    if !output.status.success() {
        fail(&format!(
            "`{ar}` failed to build {}:\n{}",
            library.display(),
            String::from_utf8_lossy(&output.stderr)
        ));
    }
}

/// Ends the build with `message`, without the backtrace of a panic: the
/// useful part is the compiler output printed before it.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    std::process::exit(1);
}
