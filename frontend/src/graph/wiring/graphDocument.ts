// Reading a tab's graph into the page graph, and the edits the view makes on
// whole graphs (delete with rejoin, type change with handle moves). Pure.
import type { MacroGraph } from '@/macros/types'
import { START_NODE_ID, type GraphEdge, type GraphNode, type PageGraph } from '@/graph/model'

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined
}

function finite(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined
}

/**
 * The page graph of a tab's graph document. A stored document may lack the
 * page's own fields (a graph written by hand or by an older page); nodes then
 * get the origin as position and an empty parameter object, and records the
 * canvas could not draw (no id, no type, edge ends that are not texts) are
 * left out rather than break the view.
 */
export function toPageGraph(graph: MacroGraph): PageGraph {
  const nodes: GraphNode[] = []
  for (const raw of Array.isArray(graph.nodes) ? graph.nodes : []) {
    if (!raw || typeof raw !== 'object') continue
    const id = text(raw.id)
    const type = text(raw.type)
    if (id === undefined || type === undefined) continue
    const position = raw.position as { x?: unknown; y?: unknown } | undefined
    const parameters =
      raw.parameters && typeof raw.parameters === 'object' && !Array.isArray(raw.parameters) ? raw.parameters : {}
    const node: GraphNode = {
      id,
      type,
      label: text(raw.label) ?? type,
      parameters: parameters as Record<string, unknown>,
      position: { x: finite(position?.x) ?? 0, y: finite(position?.y) ?? 0 },
    }
    if (typeof raw.isEnabled === 'boolean') node.isEnabled = raw.isEnabled
    const repeat = finite(raw.repeatCount)
    if (repeat !== undefined) node.repeatCount = repeat
    nodes.push(node)
  }
  const edges: GraphEdge[] = []
  for (const raw of Array.isArray(graph.edges) ? graph.edges : []) {
    if (!raw || typeof raw !== 'object') continue
    const record = raw as Record<string, unknown>
    const id = text(record.id)
    const source = text(record.source)
    const target = text(record.target)
    if (id === undefined || source === undefined || target === undefined) continue
    const edge: GraphEdge = { id, source, sourceHandle: text(record.sourceHandle) ?? 'next', target }
    const targetHandle = text(record.targetHandle)
    if (targetHandle !== undefined) edge.targetHandle = targetHandle
    const delayMs = finite(record.delayMs)
    if (delayMs !== undefined && delayMs > 0) edge.delayMs = delayMs
    edges.push(edge)
  }
  return { nodes, edges }
}

export function sameGraph(a: PageGraph | null, b: PageGraph | null): boolean {
  return JSON.stringify(a) === JSON.stringify(b)
}

/**
 * The graph without the node, each way into it joined to where its "next" edge
 * went, with the delay of the way in. A node entered from a check chain or a
 * loop body leaves that chain open: joining it would close the chain on a node
 * it never meant to hold.
 */
export function withoutNode(graph: PageGraph, nodeId: string): PageGraph | null {
  if (nodeId === START_NODE_ID || !graph.nodes.some((node) => node.id === nodeId)) return null
  const incoming = graph.edges.filter((edge) => edge.target === nodeId)
  const outgoing = graph.edges.filter((edge) => edge.source === nodeId)
  const kept = graph.edges.filter((edge) => edge.target !== nodeId && edge.source !== nodeId)
  const joined: GraphEdge[] = []
  for (const into of incoming) {
    if (into.sourceHandle === 'check' || into.sourceHandle === 'body') continue
    for (const out of outgoing) {
      if (out.sourceHandle !== 'next' || out.target === into.source) continue
      const edge: GraphEdge = {
        id: crypto.randomUUID(),
        source: into.source,
        sourceHandle: into.sourceHandle,
        target: out.target,
      }
      if (out.targetHandle !== undefined) edge.targetHandle = out.targetHandle
      if (into.delayMs !== undefined) edge.delayMs = into.delayMs
      joined.push(edge)
    }
  }
  return { ...graph, nodes: graph.nodes.filter((node) => node.id !== nodeId), edges: [...kept, ...joined] }
}

function allowedOutputs(type: string): readonly string[] {
  if (type === 'if') return ['true', 'false']
  if (type === 'loop' || type === 'while') return ['body', 'done']
  if (type === 'stop') return []
  return ['next']
}

function allowedInputs(type: string): readonly string[] {
  return type === 'loop' || type === 'while' ? ['in', 'loop-end'] : ['in']
}

function continuingOutput(type: string): string | undefined {
  if (type === 'if') return 'true'
  if (type === 'loop' || type === 'while') return 'done'
  if (type === 'stop') return undefined
  return 'next'
}

const CONTINUING_HANDLES: readonly string[] = ['next', 'true', 'done']

/**
 * The graph with the node turned into `type` with `parameters`. The one way on
 * that the old type had (its first "next", "true" or "done" edge) moves to the
 * new type's way on; edges on handles the new type does not have go.
 */
export function withNodeType(
  graph: PageGraph,
  nodeId: string,
  type: string,
  parameters: Record<string, unknown>,
): PageGraph | null {
  if (!graph.nodes.some((node) => node.id === nodeId)) return null
  const outputs = allowedOutputs(type)
  const inputs = allowedInputs(type)
  const onward = continuingOutput(type)
  let moved = false
  const edges: GraphEdge[] = []
  for (const edge of graph.edges) {
    if (edge.source === nodeId && !outputs.includes(edge.sourceHandle)) {
      if (onward !== undefined && !moved && CONTINUING_HANDLES.includes(edge.sourceHandle)) {
        moved = true
        edges.push({ ...edge, sourceHandle: onward })
      }
      continue
    }
    if (edge.target === nodeId && !inputs.includes(edge.targetHandle ?? 'in')) continue
    edges.push(edge)
  }
  return {
    ...graph,
    nodes: graph.nodes.map((node) => (node.id === nodeId ? { ...node, type, parameters } : node)),
    edges,
  }
}
