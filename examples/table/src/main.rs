//! The main job of the runtime: bake a table of records into a file once,
//! then open the file's bytes and read the records in place, without
//! decoding or copying them.
//!
//! Usage: `tarnvec-table [FILE [RECORDS]]`. RECORDS records (else
//! `TARNVEC_TABLE_RECORDS`, else `DEFAULT_RECORDS`) are generated, stored as
//! a `VarTarnVec<ProductULE>` (the table, in catalogue order) and a
//! `TarnMap<u32, ProductULE>` (the same records by id), written to FILE
//! (default: `tarnvec-table.bin` in the temporary directory), read back,
//! validated, checked and looked up.

use std::borrow::Cow;
use std::error::Error;
use std::hint::black_box;
use std::path::PathBuf;
use std::process::ExitCode;
use std::time::{Duration, Instant};
use tarnvec::ule::AsULE;
use tarnvec::{make_varule, TarnMap, TarnVec, VarTarnVec};

/// How many records the program bakes when it is not told.
const DEFAULT_RECORDS: usize = 50_000;

/// A product of a catalogue; its unsized byte form `ProductULE` holds the
/// id and the price, then the name and the tags in one tail.
#[make_varule(ProductULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Debug)]
struct Product<'a> {
    id: u32,
    price_cents: u32,
    name: Cow<'a, str>,
    tags: TarnVec<'a, u16>,
}

/// The records twice: by position and by id. Built, it owns its bytes;
/// opened, it borrows them from the file's.
struct Catalogue<'a> {
    table: VarTarnVec<'a, ProductULE>,
    by_id: TarnMap<'a, u32, ProductULE>,
}

impl Catalogue<'_> {
    fn build(products: &[Product]) -> Result<Catalogue<'static>, Box<dyn Error>> {
        let count = products.len();
        let table = VarTarnVec::try_from_elements(products)
            .map_err(|error| format!("the table of {count} records does not fit: {error}"))?;
        let by_id = TarnMap::try_from_pairs(products.iter().map(|product| (product.id, product)))
            .map_err(|error| format!("the map of {count} records does not fit: {error}"))?;
        Ok(Catalogue { table, by_id })
    }

    /// The file: the table's length (u32, little-endian), the table's
    /// bytes, then the map's bytes.
    fn to_file_bytes(&self) -> Result<Vec<u8>, Box<dyn Error>> {
        let table = self.table.as_bytes();
        let map = self.by_id.to_bytes();
        let table_len = u32::try_from(table.len()).map_err(|_| "the table takes 4 GiB or more")?;
        let mut out = Vec::with_capacity(4 + table.len() + map.len());
        out.extend_from_slice(&table_len.to_le_bytes());
        out.extend_from_slice(table);
        out.extend_from_slice(&map);
        Ok(out)
    }
}

impl<'a> Catalogue<'a> {
    /// Validates a file's bytes; both containers borrow them.
    fn open(bytes: &'a [u8]) -> Result<Self, Box<dyn Error>> {
        let (len, rest) = bytes
            .split_first_chunk::<4>()
            .ok_or("the file is shorter than its header")?;
        let len = usize::try_from(u32::from_le_bytes(*len))?;
        if len > rest.len() {
            return Err("the file is shorter than its table".into());
        }
        let (table, map) = rest.split_at(len);
        Ok(Catalogue {
            table: VarTarnVec::parse_bytes(table)?,
            by_id: TarnMap::parse_bytes(map)?,
        })
    }

    /// Whether the catalogue holds exactly `count` records, each of them
    /// the one that `product` bakes, by position and by id.
    fn check(&self, count: usize) -> Result<(), String> {
        if self.table.len() != count || self.by_id.len() != count {
            return Err(format!(
                "{} records in the table and {} in the map, not {count}",
                self.table.len(),
                self.by_id.len()
            ));
        }
        for index in 0..count {
            let expected = product(index);
            let by_position = self
                .table
                .get(index)
                .ok_or(format!("record {index} is missing"))?;
            let by_id = self
                .by_id
                .get(&expected.id)
                .ok_or(format!("id {} is missing", expected.id))?;
            if Product::from(by_position) != expected || Product::from(by_id) != expected {
                return Err(format!("record {index} reads back wrong"));
            }
        }
        Ok(())
    }
}

/// Record `index` of the catalogue; every field follows from the index, so
/// the reads can be checked against it.
fn product(index: usize) -> Product<'static> {
    const WORDS: [&str; 8] = [
        "copper", "kettle", "linen", "lamp", "oak", "shelf", "wool", "rug",
    ];
    let first_tag = u16::try_from(index % 60_000).expect("below 60000");
    let tags: Vec<u16> = (0..index % 4).map(|k| first_tag + k as u16).collect();
    Product {
        id: id_of(index),
        price_cents: 99 + u32::try_from(index % 50_000).expect("below 50000"),
        name: Cow::Owned(format!(
            "{} {} no. {index}",
            WORDS[index % 8],
            WORDS[(index / 8 + 3) % 8]
        )),
        tags: TarnVec::from_slice(&tags),
    }
}

/// Ids are scattered, so that the map's order is not the table's. The
/// factor is odd, so no two records below 2^32 share an id.
fn id_of(index: usize) -> u32 {
    (index as u32).wrapping_mul(2_654_435_761)
}

fn records_wanted() -> Result<usize, Box<dyn Error>> {
    let given = std::env::args()
        .nth(2)
        .or_else(|| std::env::var("TARNVEC_TABLE_RECORDS").ok());
    match given {
        Some(text) => Ok(text
            .parse()
            .map_err(|_| format!("not a record count: {text:?}"))?),
        None => Ok(DEFAULT_RECORDS),
    }
}

fn timed<T>(work: impl FnOnce() -> T) -> (T, Duration) {
    let start = Instant::now();
    let value = work();
    (value, start.elapsed())
}

fn per_lookup(total: Duration, count: usize) -> String {
    format!("{:.1} ns", total.as_secs_f64() * 1e9 / count as f64)
}

fn size(bytes: usize) -> String {
    let bytes = bytes as f64;
    if bytes < 1024.0 * 1024.0 {
        format!("{:.1} KiB", bytes / 1024.0)
    } else {
        format!("{:.1} MiB", bytes / (1024.0 * 1024.0))
    }
}

fn main() -> ExitCode {
    match run() {
        Ok(()) => ExitCode::SUCCESS,
        Err(error) => {
            eprintln!("tarnvec-table: {error}");
            ExitCode::FAILURE
        }
    }
}

fn run() -> Result<(), Box<dyn Error>> {
    let count = records_wanted()?;
    let path = std::env::args_os().nth(1).map_or_else(
        || std::env::temp_dir().join("tarnvec-table.bin"),
        PathBuf::from,
    );
    if cfg!(debug_assertions) {
        println!("(a debug build: the timings of a release build are many times shorter)");
    }

    let products: Vec<Product> = (0..count).map(product).collect();
    let (built, build_time) = timed(|| Catalogue::build(&products));
    let built = built?;
    let file = built.to_file_bytes()?;
    println!(
        "built {count} records in {build_time:.2?}: table {}, map {}",
        size(built.table.as_bytes().len()),
        size(file.len() - 4 - built.table.as_bytes().len())
    );
    let (written, write_time) = timed(|| std::fs::write(&path, &file));
    written?;
    drop((built, file, products));

    // Reading the file is the one copy (bytes from a memory map would do as
    // well); opening validates the bytes and borrows them.
    let (bytes, read_time) = timed(|| std::fs::read(&path));
    let bytes = bytes?;
    let (opened, open_time) = timed(|| Catalogue::open(&bytes));
    let catalogue = opened?;
    println!(
        "wrote {} to {} in {write_time:.2?}; read it in {read_time:.2?}, opened (validated, not copied) in {open_time:.2?}",
        size(bytes.len()),
        path.display()
    );

    catalogue.check(count)?;
    if count == 0 {
        return Ok(());
    }
    // Each lookup reads the record's price, as a reader of the table would.
    let ids: Vec<u32> = (0..count).map(id_of).collect();
    let (_, by_id) = timed(|| {
        for id in &ids {
            black_box(
                catalogue
                    .by_id
                    .get(black_box(id))
                    .map(|found| found.price_cents),
            );
        }
    });
    let (_, by_position) = timed(|| {
        for index in 0..count {
            black_box(
                catalogue
                    .table
                    .get(black_box(index))
                    .map(|found| found.price_cents),
            );
        }
    });
    println!(
        "all {count} records read back as baked; a lookup by id took {}, by position {}",
        per_lookup(by_id, count),
        per_lookup(by_position, count)
    );

    let last = id_of(count - 1);
    let found = catalogue.by_id.get(&last).ok_or("the last id is missing")?;
    println!(
        "id {last}: {found:?}, priced {} cents, borrowed from the file's bytes",
        u32::from_unaligned(found.price_cents)
    );
    Ok(())
}
