// How one past run is laid over the editor: the status of every action or
// node it reached, the failure text of those that failed, and whether the
// failure still points at something in the current list (else the result
// panel tells it on its own).
import type { ExecutionHistory, ExecutionStep } from '@/services/api/history'
import { toUserError } from '@/services/errors'
import { runStatus } from '@/history/runs'

export type StepStatus = 'passed' | 'failed' | string

export interface RunMarks {
  /** Action or node id → the status the run left on it. */
  statuses: Map<string, StepStatus>
  /** Action or node id → the failure as the user reads it. */
  errors: Map<string, string>
  /** The edges the run crossed, for the graph view. */
  edges: Set<string>
  /** True when a failure of the run has no row or node left to show it on. */
  showResultPanel: boolean
}

type Run = Pick<
  ExecutionHistory,
  'success' | 'error_category' | 'error_message' | 'failed_action_id' | 'failed_action_index'
>
type Step = Pick<ExecutionStep, 'node_id' | 'edge_id' | 'status' | 'error_message'>

/** The failure as one line: the user message, then its hint when there is one. */
export function failureText(category: string | null | undefined, message: string | null | undefined): string {
  const user = toUserError({ category: category || 'unknown', message: message ?? '' })
  return user.hint ? `${user.message} ${user.hint}` : user.message
}

/**
 * The ids of the actions a run counts, in list order: the failed action index
 * of a run is the place among the enabled actions that are neither a wait nor
 * a delay, since the engine does not count the others.
 */
export function countedActionIds(actions: readonly { id: string; type: string; isEnabled?: boolean }[]): string[] {
  return actions.filter((a) => a.isEnabled !== false && a.type !== 'wait' && a.type !== 'delay').map((a) => a.id)
}

/**
 * `currentIds` are the ids of the actions (or graph nodes) the editor holds
 * now, `currentOrder` the ids of the actions a run counts (`countedActionIds`),
 * for a failure known only by its index.
 */
export function runMarks(
  run: Run | null | undefined,
  steps: readonly Step[],
  currentIds: ReadonlySet<string>,
  currentOrder: readonly string[],
): RunMarks {
  const statuses = new Map<string, StepStatus>()
  const errors = new Map<string, string>()
  const edges = new Set<string>()
  if (!run) return { statuses, errors, edges, showResultPanel: false }

  for (const step of steps) {
    if (step.node_id) statuses.set(step.node_id, step.status)
    if (step.edge_id) edges.add(step.edge_id)
  }

  const failed = runStatus(run) === 'failed'
  // Whether the failure the run reported still lands on something the editor
  // holds; when not, the result panel tells it, and the row at the failed
  // index is marked in its place.
  let pointsAtCurrent = false
  if (failed) {
    const runMessage = failureText(run.error_category, run.error_message)
    for (const step of steps) {
      if (step.status !== 'failed' || !step.node_id) continue
      errors.set(step.node_id, failureText(run.error_category, step.error_message || run.error_message))
    }
    if (run.failed_action_id && !errors.has(run.failed_action_id)) errors.set(run.failed_action_id, runMessage)
    pointsAtCurrent = [...errors.keys()].some((id) => currentIds.has(id))
    const index = run.failed_action_index
    if (!pointsAtCurrent && typeof index === 'number' && index >= 0 && index < currentOrder.length) {
      errors.set(currentOrder[index], runMessage)
    }
    for (const id of errors.keys()) statuses.set(id, 'failed')
  }
  return { statuses, errors, edges, showResultPanel: failed && !pointsAtCurrent }
}

/** Under a second in milliseconds, else seconds with one decimal; nothing for no or a negative length. */
export function durationText(ms: number | null | undefined): string {
  if (typeof ms !== 'number' || !Number.isFinite(ms) || ms < 0) return ''
  if (ms < 1000) return `${Math.round(ms)}ms`
  return `${(ms / 1000).toFixed(1)}s`
}
