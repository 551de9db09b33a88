import { findMainChain } from './chain'
import {
  BRANCH_HANDLES,
  centredOffset,
  LAYOUT_CENTRE_X,
  LAYOUT_ORIGIN,
  LAYOUT_ROW_Y,
  LAYOUT_STEP_HORIZONTAL,
  LAYOUT_STEP_VERTICAL,
  NODE_WIDTHS,
  START_NODE_ID,
  type GraphOrientation,
  type GraphPosition,
  type PageGraph,
} from './types'

export function layoutStep(orientation: GraphOrientation): number {
  return orientation === 'vertical' ? LAYOUT_STEP_VERTICAL : LAYOUT_STEP_HORIZONTAL
}

/**
 * Lays the main chain out on one line from the start node, and the branches that
 * leave it on "true", "false" or "done" further along that line. Nodes it does not
 * reach this way (floating nodes, check chains, loop bodies) keep their place.
 */
export function layoutGraph(graph: PageGraph, orientation: GraphOrientation = 'horizontal'): PageGraph {
  const vertical = orientation === 'vertical'
  const step = layoutStep(orientation)
  const byId = new Map(graph.nodes.map((node) => [node.id, node]))
  const start = byId.get(START_NODE_ID)
  const cross = vertical ? LAYOUT_CENTRE_X : (start?.position.y ?? LAYOUT_ROW_Y)
  const origin = vertical ? (start?.position.y ?? LAYOUT_ORIGIN) : (start?.position.x ?? LAYOUT_ORIGIN)
  // A node the graph does not hold is placed as an action would be.
  const typeOf = (id: string) => byId.get(id)?.type ?? 'action'
  const at = (id: string, along: number): GraphPosition =>
    vertical ? { x: centredOffset(typeOf(id), cross), y: along } : { x: along, y: cross }

  const placed = new Map<string, GraphPosition>()
  placed.set(START_NODE_ID, vertical ? { x: cross - NODE_WIDTHS.start / 2, y: origin } : { x: origin, y: cross })
  const chain = findMainChain(graph).orderedActionIds
  chain.forEach((id, i) => {
    if (!placed.has(id)) placed.set(id, at(id, origin + (i + 1) * step))
  })

  const firstNextEdge = new Map<string, string>()
  for (const edge of graph.edges) {
    if (edge.sourceHandle === 'next' && !firstNextEdge.has(edge.source)) firstNextEdge.set(edge.source, edge.target)
  }
  for (const id of [START_NODE_ID, ...chain]) {
    for (const edge of graph.edges) {
      if (edge.source !== id || !BRANCH_HANDLES.includes(edge.sourceHandle) || placed.has(edge.target)) continue
      let anchor = placed.get(id)!
      let n = 0
      let target: string | undefined = edge.target
      while (target !== undefined && byId.has(target) && !placed.has(target)) {
        n += 1
        const position: GraphPosition = vertical
          ? { x: centredOffset(typeOf(target), cross), y: anchor.y + n * step }
          : { x: anchor.x + n * step, y: anchor.y }
        placed.set(target, position)
        anchor = position
        target = firstNextEdge.get(target)
      }
    }
  }

  return {
    ...graph,
    nodes: graph.nodes.map((node) => {
      const position = placed.get(node.id)
      return position ? { ...node, position } : node
    }),
  }
}
