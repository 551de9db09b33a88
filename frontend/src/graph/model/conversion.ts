import type { EditorAction } from '@/macros/types'
import { convertDelayToMilliseconds, getBestUnit } from '@/macros/list/delayUnits'
import { findMainChain, isLinearGraph } from './chain'
import { layoutStep } from './layout'
import {
  centredOffset,
  LAYOUT_CENTRE_X,
  LAYOUT_ORIGIN,
  LAYOUT_ROW_Y,
  NODE_WIDTHS,
  START_NODE_ID,
  type GraphEdge,
  type GraphNode,
  type GraphOrientation,
  type PageGraph,
} from './types'

export const NON_LINEAR_GRAPH = 'NON_LINEAR_GRAPH'

const DELAY_UNITS: readonly string[] = ['ms', 's', 'min']

export function isDelayAction(action: EditorAction): boolean {
  return action.type === 'delay' || action.type === 'wait'
}

/**
 * Milliseconds of one delay action as a graph edge carries them. A unit the
 * list does not know gives NaN, which spoils the sum of its whole gap: that
 * edge then gets no delay rather than a guessed one.
 */
export function delayActionMilliseconds(action: EditorAction): number {
  const duration = action.parameters.duration
  const unit = action.parameters.unit ?? 'ms'
  if (typeof unit !== 'string' || !DELAY_UNITS.includes(unit)) return Number.NaN
  const amount = typeof duration === 'number' && Number.isFinite(duration) ? duration : 0
  return convertDelayToMilliseconds({ duration: amount, unit })
}

export function startNode(orientation: GraphOrientation): GraphNode {
  const position =
    orientation === 'vertical'
      ? { x: LAYOUT_CENTRE_X - NODE_WIDTHS.start / 2, y: LAYOUT_ORIGIN }
      : { x: LAYOUT_ORIGIN, y: LAYOUT_ROW_Y }
  return { id: START_NODE_ID, type: 'start', label: 'start', parameters: {}, position }
}

/** The graph of an action list: one chain from the start node, each run of delays folded onto the edge after it. */
export function actionsToGraph(
  actions: readonly EditorAction[],
  orientation: GraphOrientation = 'horizontal',
): PageGraph {
  const recorded: Array<{ action: EditorAction; delay: number }> = []
  let sum = 0
  for (const action of actions) {
    if (isDelayAction(action)) {
      sum += delayActionMilliseconds(action)
      continue
    }
    // The stored graph holds whole milliseconds: 1.2345 s waits 1235 ms.
    recorded.push({ action, delay: Math.round(sum) })
    sum = 0
  }

  const vertical = orientation === 'vertical'
  const step = layoutStep(orientation)
  const nodes: GraphNode[] = [startNode(orientation)]
  const edges: GraphEdge[] = []
  recorded.forEach(({ action, delay }, i) => {
    const main = LAYOUT_ORIGIN + (i + 1) * step
    const position =
      typeof action.positionX === 'number' && typeof action.positionY === 'number'
        ? { x: action.positionX, y: action.positionY }
        : vertical
          ? { x: centredOffset(action.type, LAYOUT_CENTRE_X), y: main }
          : { x: main, y: LAYOUT_ROW_Y }
    const node: GraphNode = {
      id: action.id,
      type: action.type,
      label: action.type,
      parameters: action.parameters,
      position,
      isEnabled: action.isEnabled ?? true,
    }
    if (action.repeat !== undefined) node.repeatCount = action.repeat
    nodes.push(node)
    const edge: GraphEdge = {
      id: crypto.randomUUID(),
      source: nodes[nodes.length - 2].id,
      sourceHandle: 'next',
      target: action.id,
      targetHandle: 'in',
    }
    if (delay > 0) edge.delayMs = delay
    edges.push(edge)
  })
  return { nodes, edges }
}

/**
 * The action list of a linear graph: the main chain from the start node, with
 * each edge delay back as a delay action. `previous` is the list the graph was
 * made from; it gives the fields the graph does not hold.
 */
export function graphToActions(graph: PageGraph, previous: readonly EditorAction[]): EditorAction[] {
  if (!isLinearGraph(graph)) throw new Error(NON_LINEAR_GRAPH)
  const { orderedActionIds, edgeByTarget } = findMainChain(graph)
  const nodes = new Map(graph.nodes.map((node) => [node.id, node]))
  const before = new Map(previous.map((action) => [action.id, action]))
  const actions: EditorAction[] = []
  for (const id of orderedActionIds) {
    const node = nodes.get(id)
    if (!node) continue
    const delayMs = edgeByTarget.get(id)?.delayMs
    if (delayMs) {
      const { duration, unit } = getBestUnit(delayMs)
      actions.push({ id: crypto.randomUUID(), type: 'delay', parameters: { duration, unit }, repeat: 1 })
    }
    const old = before.get(id)
    const action: EditorAction = { id: node.id, type: node.type, parameters: node.parameters }
    if (old?.category !== undefined) action.category = old.category
    if (old?.description !== undefined) action.description = old.description
    const repeat = node.repeatCount ?? old?.repeat
    if (repeat !== undefined) action.repeat = repeat
    action.positionX = node.position.x
    action.positionY = node.position.y
    action.isEnabled = node.isEnabled ?? true
    actions.push(action)
  }
  return actions
}
