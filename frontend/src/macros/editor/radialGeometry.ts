// Where the catalogue's sectors lie. Angles are in degrees, 0° pointing right
// and growing clockwise (screen coordinates), inside a 450 × 450 drawing.

export const DISC_SIZE = 450
export const CENTRE = 225
export const OUTER_RADIUS = 225
export const CENTRE_RADIUS = 24

export const RINGS = [
  { inner: 30, outer: 80, step: 50, iconSize: 24 },
  { inner: 85, outer: 150, step: 60, iconSize: 20 },
  { inner: 155, outer: 205, step: 50, iconSize: 16 },
] as const

export const RING1_SECTOR = 45
export const RING2_SECTOR = 15

export interface Sector {
  start: number
  end: number
}

/** Entry i of the first ring, centred at i × 45° − 45°. */
export function ring1Sector(index: number): Sector {
  const centre = index * RING1_SECTOR - RING1_SECTOR
  return { start: centre - RING1_SECTOR / 2, end: centre + RING1_SECTOR / 2 }
}

/**
 * The 15° sectors of the sub-entries of the parent sector: up to three fill
 * it from its start; a fourth takes the last third of the sector before;
 * with more, three stay inside and the rest are shared between the last
 * thirds before (the larger half) and the first thirds after.
 */
export function childSectors(parent: Sector, count: number): Sector[] {
  const at = (start: number): Sector => ({ start, end: start + RING2_SECTOR })
  const inside = Math.min(count, 3)
  const sectors: Sector[] = []
  for (let i = 0; i < inside; i++) sectors.push(at(parent.start + i * RING2_SECTOR))
  const extra = count - inside
  if (extra <= 0) return sectors
  const before = Math.ceil(extra / 2)
  const after = extra - before
  // The thirds before run backwards from the parent's start, nearest first.
  const prior: Sector[] = []
  for (let i = 0; i < before; i++) prior.push(at(parent.start - (i + 1) * RING2_SECTOR))
  const next: Sector[] = []
  for (let i = 0; i < after; i++) next.push(at(parent.end + i * RING2_SECTOR))
  return [...sectors, ...prior, ...next]
}

function point(radius: number, angle: number): [number, number] {
  const rad = (angle * Math.PI) / 180
  return [CENTRE + radius * Math.cos(rad), CENTRE + radius * Math.sin(rad)]
}

/** An annular sector as an SVG path. */
export function sectorPath(inner: number, outer: number, sector: Sector): string {
  const [x1, y1] = point(outer, sector.start)
  const [x2, y2] = point(outer, sector.end)
  const [x3, y3] = point(inner, sector.end)
  const [x4, y4] = point(inner, sector.start)
  const large = sector.end - sector.start > 180 ? 1 : 0
  const f = (n: number) => n.toFixed(2)
  return (
    `M ${f(x1)} ${f(y1)} A ${outer} ${outer} 0 ${large} 1 ${f(x2)} ${f(y2)} ` +
    `L ${f(x3)} ${f(y3)} A ${inner} ${inner} 0 ${large} 0 ${f(x4)} ${f(y4)} Z`
  )
}

/** The middle of a sector, where its icon or label goes. */
export function sectorCentre(inner: number, outer: number, sector: Sector): { x: number; y: number } {
  const [x, y] = point((inner + outer) / 2, (sector.start + sector.end) / 2)
  return { x, y }
}

/** Whether a point of the drawing lies inside the clipping circle. */
export function insideDisc(x: number, y: number): boolean {
  return Math.hypot(x - CENTRE, y - CENTRE) <= OUTER_RADIUS
}
