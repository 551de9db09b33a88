// What the canvas does with the graph, as plain functions: the nodes and edges it
// draws, and the new node or edge lists each gesture hands back to the view. The
// canvas component only wires the drawing library's events to these.
import { MarkerType } from '@vue-flow/core'
import { toEditorType } from '@/graph/model/types'
import { newDefaultParameters } from '@/macros/defaultParameters'
import {
  START_NODE_ID,
  nodeKind,
  type GraphOrientation,
  type GraphEdge,
  type GraphNode,
  type GraphPosition,
  type NodeKind,
} from './graphShape'

export const EDGE_DROP_DISTANCE = 22
/** Space between a node and a node added beside it. */
export const NODE_GAP = 80
/** Size taken for a node the canvas has not measured yet. */
export const UNMEASURED_SIZE: Readonly<Size> = Object.freeze({ width: 200, height: 100 })
export const SNAP_GRID: [number, number] = [16, 16]
export const MIN_ZOOM = 0.3
export const MAX_ZOOM = 2
export const NODE_TYPE_DRAG_FORMAT = 'application/velto-node-type'
export const BYPASS_PREFIX = 'bypass-'

export type Orientation = GraphOrientation
export type ExecutionStatus = 'passed' | 'failed'

export interface Size {
  width: number
  height: number
}
/** The measured size of a node on the canvas, or nothing before it is measured. */
export type SizeOf = (id: string) => Size | undefined

/** A lookup by id given either as a Map or as a plain object. */
export type IdMap<T> = ReadonlyMap<string, T> | Readonly<Record<string, T>>
export type IdSet = ReadonlySet<string> | readonly string[]

function lookup<T>(map: IdMap<T> | null | undefined, id: string): T | undefined {
  if (!map) return undefined
  if (map instanceof Map) return map.get(id)
  const record = map as Readonly<Record<string, T>>
  return Object.hasOwn(record, id) ? record[id] : undefined
}

function toSet(ids: IdSet | null | undefined): ReadonlySet<string> {
  if (!ids) return new Set()
  return ids instanceof Set ? ids : new Set(ids as readonly string[])
}

export interface Graph {
  nodes: GraphNode[]
  edges: GraphEdge[]
}

export interface CanvasOverlay {
  failedNodeId?: string | null
  executionNodeStatus?: IdMap<ExecutionStatus> | null
  executionNodeErrors?: IdMap<string> | null
}

export interface CanvasNodeData {
  nodeType: string
  parameters: Record<string, unknown>
  hasOutgoing: boolean
  hasChainNode: boolean
  isInVerificationChain: boolean
  branchOutgoing: { true: boolean; false: boolean; done: boolean }
  isEnabled: boolean | undefined
  isFailed: boolean
  executionStatus: ExecutionStatus | undefined
  executionError: string | undefined
}

export interface CanvasNode {
  id: string
  type: NodeKind
  position: GraphPosition
  label: string
  data: CanvasNodeData
  /** The start node is the graph's entry: the keyboard never removes it. */
  deletable: boolean
}

export interface CanvasEdgeData {
  delayMs: number | undefined
  bypass: boolean
  wasTraversed: boolean
}

export interface CanvasEdge {
  id: string
  type: 'deletable'
  source: string
  sourceHandle: string
  target: string
  targetHandle: string | undefined
  animated: true
  markerEnd: { type: MarkerType; width: number; height: number; color?: string }
  zIndex?: number
  data: CanvasEdgeData
}

export function isChainEdge(edge: Pick<GraphEdge, 'sourceHandle' | 'targetHandle'>): boolean {
  return (
    edge.sourceHandle === 'check' ||
    edge.sourceHandle === 'body' ||
    edge.targetHandle === 'check-end' ||
    edge.targetHandle === 'loop-end'
  )
}

export function buildCanvasNodes(
  nodes: readonly GraphNode[],
  edges: readonly GraphEdge[],
  overlay: CanvasOverlay = {},
): CanvasNode[] {
  // One pass over the edges so a large graph is not walked once per node.
  const next = new Set<string>()
  const chainOwners = new Set<string>()
  const inChain = new Set<string>()
  const branches = new Map<string, { true: boolean; false: boolean; done: boolean }>()
  for (const edge of edges) {
    const handle = edge.sourceHandle
    if (handle === 'next') next.add(edge.source)
    if (handle === 'check' || handle === 'body') {
      chainOwners.add(edge.source)
      inChain.add(edge.target)
    }
    if (edge.targetHandle === 'check-end' || edge.targetHandle === 'loop-end') inChain.add(edge.source)
    if (handle === 'true' || handle === 'false' || handle === 'done') {
      const flags = branches.get(edge.source) ?? { true: false, false: false, done: false }
      flags[handle] = true
      branches.set(edge.source, flags)
    }
  }
  return nodes.map((node) => ({
    id: node.id,
    type: nodeKind(node.type),
    position: { x: node.position?.x ?? 0, y: node.position?.y ?? 0 },
    label: node.label ?? node.type,
    deletable: node.id !== START_NODE_ID,
    data: {
      nodeType: node.type,
      parameters: node.parameters ?? {},
      hasOutgoing: next.has(node.id),
      hasChainNode: chainOwners.has(node.id),
      isInVerificationChain: inChain.has(node.id),
      branchOutgoing: { ...(branches.get(node.id) ?? { true: false, false: false, done: false }) },
      isEnabled: node.isEnabled,
      isFailed: overlay.failedNodeId != null && node.id === overlay.failedNodeId,
      executionStatus: lookup(overlay.executionNodeStatus, node.id),
      executionError: lookup(overlay.executionNodeErrors, node.id),
    },
  }))
}

const ARROW_SIZE = 18
const SUCCESS_COLOUR = 'var(--theme-success)'

function drawnEdge(
  edge: GraphEdge,
  id: string,
  bypass: boolean,
  traversed: ReadonlySet<string>,
  delayMs: number | undefined,
): CanvasEdge {
  const wasTraversed = traversed.has(edge.id)
  const drawn: CanvasEdge = {
    id,
    type: 'deletable',
    source: edge.source,
    sourceHandle: edge.sourceHandle,
    target: edge.target,
    targetHandle: edge.targetHandle,
    animated: true,
    markerEnd: {
      type: MarkerType.ArrowClosed,
      width: ARROW_SIZE,
      height: ARROW_SIZE,
      ...(wasTraversed ? { color: SUCCESS_COLOUR } : {}),
    },
    data: { delayMs, bypass, wasTraversed },
  }
  if (bypass) drawn.zIndex = 1000
  return drawn
}

/**
 * The edges as drawn: an edge into a disabled node is replaced by one dashed
 * edge that jumps over the run of disabled nodes and carries their delays.
 */
export function buildCanvasEdges(
  nodes: readonly GraphNode[],
  edges: readonly GraphEdge[],
  executionEdgeIds?: IdSet | null,
): CanvasEdge[] {
  const traversed = toSet(executionEdgeIds)
  const disabled = new Set(nodes.filter((n) => n.isEnabled === false).map((n) => n.id))
  const leaving = new Map<string, GraphEdge>()
  for (const edge of edges) leaving.set(edge.source, edge)
  const consumed = new Set<string>()
  const drawn: CanvasEdge[] = []
  for (const edge of edges) {
    if (consumed.has(edge.id)) continue
    if (!disabled.has(edge.target)) {
      drawn.push(drawnEdge(edge, edge.id, false, traversed, edge.delayMs))
      continue
    }
    consumed.add(edge.id)
    let current = edge
    let sum = edge.delayMs ?? 0
    // A circuit of disabled nodes would walk for ever; each edge is taken once.
    const walked = new Set([edge])
    while (disabled.has(current.target)) {
      const following = leaving.get(current.target)
      if (!following || walked.has(following)) break
      walked.add(following)
      consumed.add(following.id)
      sum += following.delayMs ?? 0
      current = following
    }
    const bypass: GraphEdge = {
      id: edge.id,
      source: edge.source,
      sourceHandle: edge.sourceHandle,
      target: current.target,
      targetHandle: current.targetHandle,
    }
    drawn.push(drawnEdge(bypass, BYPASS_PREFIX + edge.id, true, traversed, sum > 0 ? sum : undefined))
  }
  return drawn
}

function centre(node: GraphNode, sizeOf: SizeOf): GraphPosition {
  const size = sizeOf(node.id)
  return { x: node.position.x + (size?.width ?? 0) / 2, y: node.position.y + (size?.height ?? 0) / 2 }
}

function distanceToSegment(p: GraphPosition, a: GraphPosition, b: GraphPosition): number {
  const dx = b.x - a.x
  const dy = b.y - a.y
  const lengthSquared = dx * dx + dy * dy
  if (lengthSquared === 0) return Math.hypot(p.x - a.x, p.y - a.y)
  const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared))
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy))
}

/** The edge whose line between its node centres passes closest to `point`, when closer than the drop distance. */
export function findNearestEdge(
  point: GraphPosition,
  graph: Graph,
  sizeOf: SizeOf,
  ignoreNodeId?: string,
): GraphEdge | null {
  const byId = new Map(graph.nodes.map((n) => [n.id, n]))
  let best: GraphEdge | null = null
  let bestDistance = EDGE_DROP_DISTANCE
  for (const edge of graph.edges) {
    if (ignoreNodeId !== undefined && (edge.source === ignoreNodeId || edge.target === ignoreNodeId)) continue
    const source = byId.get(edge.source)
    const target = byId.get(edge.target)
    if (!source || !target) continue
    const distance = distanceToSegment(point, centre(source, sizeOf), centre(target, sizeOf))
    if (distance < bestDistance) {
      best = edge
      bestDistance = distance
    }
  }
  return best
}

/** The output a node of `type` carries the flow on through, or none for a node that ends it. */
export function continuingHandle(type: string): string | null {
  if (type === 'if') return 'true'
  if (type === 'loop' || type === 'while') return 'done'
  if (type === 'stop') return null
  return 'next'
}

export const newId = (): string => crypto.randomUUID()

export function splitEdgeWithNode(
  edges: readonly GraphEdge[],
  edge: GraphEdge,
  nodeId: string,
  nodeType: string,
): GraphEdge[] {
  const result = edges.filter((e) => e.id !== edge.id)
  result.push({ id: newId(), source: edge.source, sourceHandle: edge.sourceHandle, target: nodeId, targetHandle: 'in' })
  const onward = continuingHandle(nodeType)
  if (onward !== null) {
    const second: GraphEdge = { id: newId(), source: nodeId, sourceHandle: onward, target: edge.target }
    if (edge.targetHandle !== undefined) second.targetHandle = edge.targetHandle
    if (edge.delayMs !== undefined) second.delayMs = edge.delayMs
    result.push(second)
  }
  return result
}

export function createNode(type: string, position: GraphPosition, defaultsEnabled: boolean): GraphNode {
  return {
    id: newId(),
    type,
    label: type,
    parameters: newDefaultParameters(toEditorType(type), defaultsEnabled),
    position: { x: position.x, y: position.y },
  }
}

/** What a gesture hands back: a new node list, then (for some) a new edge list. */
export interface GraphChange {
  nodes?: GraphNode[]
  edges?: GraphEdge[]
}

function sizeOrDefault(sizeOf: SizeOf, id: string): Size {
  const size = sizeOf(id)
  return size && size.width > 0 && size.height > 0 ? size : UNMEASURED_SIZE
}

/** A node added from a node's add button, beside its parent on `handle`. */
export function addNodeAfter(
  graph: Graph,
  parentId: string,
  handle: string,
  type: string,
  orientation: Orientation,
  sizeOf: SizeOf,
  defaultsEnabled: boolean,
): GraphChange | null {
  const parent = graph.nodes.find((n) => n.id === parentId)
  if (!parent) return null
  const size = sizeOrDefault(sizeOf, parentId)
  const chain = handle === 'check' || handle === 'body'
  const below = (orientation === 'vertical') !== chain
  const position = below
    ? { x: parent.position.x, y: parent.position.y + size.height + NODE_GAP }
    : { x: parent.position.x + size.width + NODE_GAP, y: parent.position.y }
  const node = createNode(type, position, defaultsEnabled)
  return {
    nodes: [...graph.nodes, node],
    edges: [
      ...graph.edges,
      { id: newId(), source: parentId, sourceHandle: handle, target: node.id, targetHandle: 'in' },
    ],
  }
}

/** The first node of a logic node's check chain or loop body, with the edge back to it. */
export function addChainNode(
  graph: Graph,
  logicId: string,
  outputHandle: string,
  returnHandle: string,
  type: string,
  orientation: Orientation,
  sizeOf: SizeOf,
  defaultsEnabled: boolean,
): GraphChange | null {
  const logic = graph.nodes.find((n) => n.id === logicId)
  if (!logic) return null
  const size = sizeOrDefault(sizeOf, logicId)
  const position =
    orientation === 'vertical'
      ? { x: logic.position.x + size.width + NODE_GAP, y: logic.position.y }
      : { x: logic.position.x, y: logic.position.y + size.height + NODE_GAP }
  const node = createNode(type, position, defaultsEnabled)
  return {
    nodes: [...graph.nodes, node],
    edges: [
      ...graph.edges,
      { id: newId(), source: logicId, sourceHandle: outputHandle, target: node.id, targetHandle: 'in' },
      { id: newId(), source: node.id, sourceHandle: 'next', target: logicId, targetHandle: returnHandle },
    ],
  }
}

export function addNodeOnEdge(
  graph: Graph,
  edgeId: string,
  type: string,
  defaultsEnabled: boolean,
): GraphChange | null {
  const edge = graph.edges.find((e) => e.id === edgeId)
  if (!edge) return null
  const source = graph.nodes.find((n) => n.id === edge.source)
  const target = graph.nodes.find((n) => n.id === edge.target)
  const position =
    source && target
      ? { x: (source.position.x + target.position.x) / 2, y: (source.position.y + target.position.y) / 2 }
      : { x: 0, y: 0 }
  const node = createNode(type, position, defaultsEnabled)
  return { nodes: [...graph.nodes, node], edges: splitEdgeWithNode(graph.edges, edge, node.id, type) }
}

/** A palette item dropped at `point` (canvas units): the node, and the split of an edge it lands on. */
export function dropNode(
  graph: Graph,
  type: string,
  point: GraphPosition,
  sizeOf: SizeOf,
  defaultsEnabled: boolean,
): GraphChange {
  const node = createNode(type, point, defaultsEnabled)
  const change: GraphChange = { nodes: [...graph.nodes, node] }
  const edge = findNearestEdge(point, graph, sizeOf)
  if (edge) change.edges = splitEdgeWithNode(graph.edges, edge, node.id, type)
  return change
}

/** The end of a node drag: its new position and, for a floating node let go over an edge, the split. */
export function endNodeDrag(graph: Graph, nodeId: string, position: GraphPosition, sizeOf: SizeOf): GraphChange | null {
  const dragged = graph.nodes.find((n) => n.id === nodeId)
  if (!dragged) return null
  const moved = { ...dragged, position: { x: position.x, y: position.y } }
  const change: GraphChange = { nodes: graph.nodes.map((n) => (n.id === nodeId ? moved : n)) }
  if (nodeId === START_NODE_ID) return change
  if (graph.edges.some((e) => e.source === nodeId || e.target === nodeId)) return change
  const edge = findNearestEdge(centre(moved, sizeOf), { nodes: change.nodes!, edges: graph.edges }, sizeOf, nodeId)
  if (edge) change.edges = splitEdgeWithNode(graph.edges, edge, nodeId, moved.type)
  return change
}

/** The edge menu's delete: the edges of a check chain or loop body stay. */
export function deleteEdgeFromMenu(edges: readonly GraphEdge[], edgeId: string): GraphEdge[] {
  const edge = edges.find((e) => e.id === edgeId)
  if (!edge || isChainEdge(edge)) return [...edges]
  return edges.filter((e) => e.id !== edgeId)
}

/**
 * The drawing library's own removal of selected elements (by keyboard). The
 * start node is never removed: a graph without one cannot run.
 */
export function applyRemovals(
  graph: Graph,
  removedNodeIds: readonly string[],
  removedEdgeIds: readonly string[],
): GraphChange {
  const change: GraphChange = {}
  const nodeIds = new Set(removedNodeIds.filter((id) => id !== START_NODE_ID))
  if (nodeIds.size > 0) change.nodes = graph.nodes.filter((n) => !nodeIds.has(n.id))
  const edgeIds = new Set(removedEdgeIds)
  if (edgeIds.size > 0) change.edges = graph.edges.filter((e) => !edgeIds.has(e.id))
  return change
}

/**
 * Sets (a number above 0, rounded to whole milliseconds as the stored graph holds them)
 * or clears (none, or under half a millisecond) an edge's delay; other edges are the same objects.
 */
export function setEdgeDelay(edges: readonly GraphEdge[], edgeId: string, delayMs: number | undefined): GraphEdge[] {
  const whole = delayMs === undefined ? undefined : Math.round(delayMs)
  return edges.map((edge) => {
    if (edge.id !== edgeId) return edge
    const rest = { ...edge }
    delete rest.delayMs
    return whole !== undefined && whole > 0 ? { ...rest, delayMs: whole } : rest
  })
}
