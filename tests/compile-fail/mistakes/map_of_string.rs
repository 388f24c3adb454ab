//@ rendered
// A map names the stored form of its values: `str`, not `String`.
use tarnvec::TarnMap;

pub struct Names<'a> {
    pub by_id: TarnMap<'a, u32, String>,
}

impl Names<'_> {
    pub fn new() -> Self {
        Names {
            by_id: TarnMap::new(),
        }
    }
}
