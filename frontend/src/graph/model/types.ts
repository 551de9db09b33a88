// The page's graph of a macro: the stored graph document plus the two fields
// only the page reads (label and position). Every function of this folder is
// pure: it takes plain values and hands back new ones.
import { toEditorActionType } from '@/macros/actionTypes'

export type GraphOrientation = 'horizontal' | 'vertical'

export interface GraphPosition {
  x: number
  y: number
}

// Type aliases rather than interfaces, so that a page graph is also a
// `MacroGraph` as the tab content holds it.
export type GraphNode = {
  id: string
  type: string
  /** The type the node had when it was made; never updated. */
  label?: string
  parameters: Record<string, unknown>
  /** Top-left corner of the node box, in canvas units. */
  position: GraphPosition
  /** Absent means enabled. */
  isEnabled?: boolean
  /** Absent means the action's default repeat. */
  repeatCount?: number
}

export type GraphEdge = {
  id: string
  source: string
  sourceHandle: string
  target: string
  targetHandle?: string
  /** Absent (never 0) when there is no wait before the target. */
  delayMs?: number
}

export type PageGraph = {
  nodes: GraphNode[]
  edges: GraphEdge[]
}

export type NodeKind = 'start' | 'action' | 'logic'

export const START_NODE_ID = 'start'
export const LOGIC_NODE_TYPES: readonly string[] = Object.freeze(['if', 'loop', 'while', 'stop'])
export const NODE_WIDTHS: Readonly<Record<NodeKind, number>> = Object.freeze({ start: 200, action: 200, logic: 112 })

export const LAYOUT_STEP_HORIZONTAL = 340
export const LAYOUT_STEP_VERTICAL = 120
export const LAYOUT_ROW_Y = 120
export const LAYOUT_ORIGIN = 40
/** The line vertical layouts centre their nodes on. */
export const LAYOUT_CENTRE_X = LAYOUT_ROW_Y + NODE_WIDTHS.action / 2
/** Edges that leave a logic node for a branch laid out beside the main chain. */
export const BRANCH_HANDLES: readonly string[] = Object.freeze(['true', 'false', 'done'])

/** The editor form of a type; types the action map does not store (logic, checks, "start") come back as given. */
export function toEditorType(type: string): string {
  return toEditorActionType(type)
}

export function isLogicType(type: string): boolean {
  return LOGIC_NODE_TYPES.includes(type)
}

export function nodeKind(type: string): NodeKind {
  if (type === 'start') return 'start'
  return isLogicType(type) ? 'logic' : 'action'
}

/** The left (or top) coordinate that centres a node of this type on `centre`. */
export function centredOffset(type: string, centre: number): number {
  return centre - NODE_WIDTHS[nodeKind(type)] / 2
}
