// Where the overview map draws the graph: one scale and offset that fit every node and
// the part of the canvas in view into the map's box.
import { NODE_WIDTHS, nodeKind, type GraphNode } from '@/graph/model/types'

export interface Rect {
  x: number
  y: number
  width: number
  height: number
}

export interface MiniMapFrame {
  scale: number
  /** Map pixel = (canvas unit − origin) × scale + pad. */
  originX: number
  originY: number
  padX: number
  padY: number
}

const NODE_HEIGHTS = { start: 56, action: 56, logic: 112 } as const

export function nodeBox(node: GraphNode): Rect {
  const kind = nodeKind(node.type)
  return { x: node.position?.x ?? 0, y: node.position?.y ?? 0, width: NODE_WIDTHS[kind], height: NODE_HEIGHTS[kind] }
}

export function viewRect(
  viewport: { x: number; y: number; zoom: number },
  size: { width: number; height: number },
): Rect {
  const zoom = viewport.zoom || 1
  return { x: -viewport.x / zoom, y: -viewport.y / zoom, width: size.width / zoom, height: size.height / zoom }
}

export function miniMapFrame(boxes: readonly Rect[], map: { width: number; height: number }, margin = 6): MiniMapFrame {
  let minX = Infinity
  let minY = Infinity
  let maxX = -Infinity
  let maxY = -Infinity
  for (const b of boxes) {
    minX = Math.min(minX, b.x)
    minY = Math.min(minY, b.y)
    maxX = Math.max(maxX, b.x + b.width)
    maxY = Math.max(maxY, b.y + b.height)
  }
  if (!Number.isFinite(minX)) return { scale: 1, originX: 0, originY: 0, padX: margin, padY: margin }
  const width = Math.max(1, maxX - minX)
  const height = Math.max(1, maxY - minY)
  const scale = Math.min((map.width - 2 * margin) / width, (map.height - 2 * margin) / height)
  return {
    scale,
    originX: minX,
    originY: minY,
    padX: (map.width - width * scale) / 2,
    padY: (map.height - height * scale) / 2,
  }
}

export function toMap(frame: MiniMapFrame, x: number, y: number): { x: number; y: number } {
  return { x: (x - frame.originX) * frame.scale + frame.padX, y: (y - frame.originY) * frame.scale + frame.padY }
}

export function fromMap(frame: MiniMapFrame, x: number, y: number): { x: number; y: number } {
  return { x: (x - frame.padX) / frame.scale + frame.originX, y: (y - frame.padY) / frame.scale + frame.originY }
}
