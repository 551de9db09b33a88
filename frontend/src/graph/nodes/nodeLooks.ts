// How a node's state shows: the first rule that holds gives its look.
import type { CanvasNodeData } from '@/graph/canvas/canvasModel'

export type NodeState = 'failed-last-run' | 'passed' | 'failed' | 'disabled' | 'invalid' | 'normal'

export function nodeState(data: CanvasNodeData, invalid: boolean): NodeState {
  if (data.isFailed) return 'failed-last-run'
  if (data.executionStatus === 'passed') return 'passed'
  if (data.executionStatus === 'failed') return 'failed'
  if (data.isEnabled === false) return 'disabled'
  if (invalid) return 'invalid'
  return 'normal'
}

/** The colour of a node's handles: after a run its outcome, else the node's own colour. */
export function handleColour(data: CanvasNodeData, own: string): string {
  if (data.executionStatus === 'passed') return 'var(--theme-success)'
  if (data.executionStatus === 'failed') return 'var(--theme-error)'
  return own
}
