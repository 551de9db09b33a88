// Screen areas as the editors store them, and the checks the screens
// schematic makes on them.
import type { DisplayInfo, ScreenConfiguration, ScreenRect } from '@/services/api/capture'
import { fullDateTime } from '@/services/time'

export interface SavedScreenConfiguration extends ScreenConfiguration {
  timestamp: number
}

/** An area with the monitors it was set on and, when captured, its picture. */
export interface AreaRecord {
  area: ScreenRect
  screenConfig: SavedScreenConfiguration
  dataUrl: string
}

function isRect(value: unknown): value is ScreenRect {
  if (typeof value !== 'object' || value === null) return false
  const r = value as Record<string, unknown>
  return ['x', 'y', 'width', 'height'].every((key) => typeof r[key] === 'number' && Number.isFinite(r[key] as number))
}

export function isAreaRecord(value: unknown): value is AreaRecord {
  if (typeof value !== 'object' || value === null) return false
  const record = value as Record<string, unknown>
  return isRect(record.area) && typeof record.screenConfig === 'object' && record.screenConfig !== null
}

/** The rectangle of an area record or of a bare rectangle; null for anything else. */
export function areaRect(value: unknown): ScreenRect | null {
  if (typeof value !== 'object' || value === null) return null
  const inner = (value as Record<string, unknown>).area
  if (isRect(inner)) return inner
  return isRect(value) ? value : null
}

export function makeAreaRecord(
  area: ScreenRect,
  config: ScreenConfiguration,
  timestamp: number,
  dataUrl = '',
): AreaRecord {
  const { x, y, width, height } = area
  return { area: { x, y, width, height }, screenConfig: { ...config, timestamp }, dataUrl }
}

/** "300×200px (10, 20)", followed for a record by when it was saved (a fixed French text). */
export function areaText(value: unknown): string {
  const rect = areaRect(value)
  if (!rect) return ''
  const size = `${rect.width}×${rect.height}px (${rect.x}, ${rect.y})`
  if (!isAreaRecord(value)) return size
  const stamp = value.screenConfig.timestamp
  if (typeof stamp !== 'number' || !Number.isFinite(stamp)) return size
  return `${size} - Enregistré le ${fullDateTime(stamp)}`
}

const TOLERANCE_PX = 10

/** Whether the monitors an area was saved on differ from the current ones. */
export function screenConfigsDiffer(saved: readonly DisplayInfo[], current: readonly DisplayInfo[]): boolean {
  if (saved.length !== current.length) return true
  const byId = (a: DisplayInfo, b: DisplayInfo) => a.id - b.id
  const left = [...saved].sort(byId)
  const right = [...current].sort(byId)
  return left.some((a, i) => {
    const b = right[i]
    if (a.id !== b.id || a.is_primary !== b.is_primary) return true
    return (['x', 'y', 'width', 'height'] as const).some((key) => Math.abs(a[key] - b[key]) > TOLERANCE_PX)
  })
}

/** The bounds the schematic draws: the screens' total bounds joined with the area. */
export function drawnBounds(total: ScreenRect, area: ScreenRect | null): ScreenRect {
  if (!area) return total
  const left = Math.min(total.x, area.x)
  const top = Math.min(total.y, area.y)
  const right = Math.max(total.x + total.width, area.x + area.width)
  const bottom = Math.max(total.y + total.height, area.y + area.height)
  return { x: left, y: top, width: right - left, height: bottom - top }
}

/** Pixels of the drawing per screen pixel, for a container of the given size. */
export function schematicScale(bounds: ScreenRect, containerWidth: number, containerHeight: number): number {
  const usableWidth = Math.max(containerWidth - 16, containerWidth * 0.95)
  const usableHeight = Math.max(containerHeight - 16, containerHeight * 0.95)
  if (bounds.width <= 0 || bounds.height <= 0) return 0
  return Math.min(usableWidth / bounds.width, usableHeight / bounds.height)
}
