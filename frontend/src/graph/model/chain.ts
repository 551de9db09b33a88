import { isLogicType, START_NODE_ID, type GraphEdge, type PageGraph } from './types'

export interface MainChain {
  /** Node ids along the main chain, after the start node. */
  orderedActionIds: string[]
  /** Node id → the last edge in list order that enters it. */
  edgeByTarget: Map<string, GraphEdge>
}

/**
 * The chain a linear reading of the graph follows: from the start node along the
 * last edge each node has (whatever its handle), until a node has none or the
 * walk comes back to a node it already took.
 */
export function findMainChain(graph: PageGraph): MainChain {
  const edgeBySource = new Map<string, GraphEdge>()
  const edgeByTarget = new Map<string, GraphEdge>()
  for (const edge of graph.edges) {
    edgeBySource.set(edge.source, edge)
    edgeByTarget.set(edge.target, edge)
  }
  const orderedActionIds: string[] = []
  const seen = new Set<string>([START_NODE_ID])
  let current = START_NODE_ID
  for (;;) {
    const edge = edgeBySource.get(current)
    if (!edge || seen.has(edge.target)) break
    seen.add(edge.target)
    orderedActionIds.push(edge.target)
    current = edge.target
  }
  return { orderedActionIds, edgeByTarget }
}

/** A graph the list view can show: no logic node and at most one edge out of any node. */
export function isLinearGraph(graph: PageGraph): boolean {
  if (graph.nodes.some((node) => isLogicType(node.type))) return false
  const outgoing = new Set<string>()
  for (const edge of graph.edges) {
    if (outgoing.has(edge.source)) return false
    outgoing.add(edge.source)
  }
  return true
}

export interface CleanedGraph {
  graph: PageGraph
  removed: number
}

/** Drops the edges whose source or target is no node of the graph; the same graph when none does. */
export function removeDanglingEdges(graph: PageGraph): CleanedGraph {
  const ids = new Set(graph.nodes.map((node) => node.id))
  const kept = graph.edges.filter((edge) => ids.has(edge.source) && ids.has(edge.target))
  const removed = graph.edges.length - kept.length
  if (removed === 0) return { graph, removed: 0 }
  return { graph: { ...graph, nodes: graph.nodes, edges: kept }, removed }
}
