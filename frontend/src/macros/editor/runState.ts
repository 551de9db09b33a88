// What the editor knows of runs: which macros run now (from the back end's
// events, so a run started by a shortcut or the overlay counts too), which
// actions of the active macro are running, and the failure text shown when a
// run from the editor fails.
import { nextTick, reactive } from 'vue'
import { t } from '@/i18n'
import { findUserError, normalizeError } from '@/services/errors'
import type { EditorAction } from '@/macros/types'

export interface RunEvent {
  executionId?: string
  macroId?: string
}

export interface RunTracker {
  /** macro id -> execution id of its run under way. */
  running: Record<string, string>
  executingActionIds: string[]
  failedNodeId: string | null
}

export function createRunTracker(activeMacroId: () => string | null) {
  const state = reactive<RunTracker>({ running: {}, executingActionIds: [], failedNodeId: null })

  function actionStarted(actionId: string | undefined): void {
    if (actionId && !state.executingActionIds.includes(actionId)) state.executingActionIds.push(actionId)
  }

  // The end is taken after the next render, so a quick action still shows.
  async function actionEnded(actionId: string | undefined): Promise<void> {
    if (!actionId) return
    await nextTick()
    const index = state.executingActionIds.indexOf(actionId)
    if (index !== -1) state.executingActionIds.splice(index, 1)
  }

  function macroStarted(event: RunEvent): void {
    if (event.macroId && event.executionId) state.running[event.macroId] = event.executionId
  }

  function macroEnded(event: RunEvent): void {
    const macroId = event.macroId
    if (!macroId) return
    if (state.running[macroId] === event.executionId) delete state.running[macroId]
    if (macroId === activeMacroId()) state.executingActionIds.splice(0)
  }

  function nodeFailed(nodeId: string | undefined): void {
    state.failedNodeId = nodeId ?? null
  }

  function isRunning(macroId: string | null | undefined): boolean {
    return !!macroId && macroId in state.running
  }

  function seed(active: Array<{ executionId: string; macroId: string }>): void {
    for (const run of active) state.running[run.macroId] = run.executionId
  }

  function clearMarks(): void {
    state.executingActionIds.splice(0)
    state.failedNodeId = null
  }

  return { state, actionStarted, actionEnded, macroStarted, macroEnded, nodeFailed, isRunning, seed, clearMarks }
}

export const CLICK_GUARD_MS = 1000

/** Accepts a click unless the previous accepted one is less than a second old. */
export function createClickGuard(now: () => number = Date.now) {
  let last: number | null = null
  return (): boolean => {
    const time = now()
    if (last !== null && time - last < CLICK_GUARD_MS) return false
    last = time
    return true
  }
}

export interface EditorRunAction {
  id: string
  action_type: string
  parameters: Record<string, unknown>
  repeat_count: number
  isEnabled?: boolean
}

/** The action as the run command takes it: snake_case type, a repeat of at least 1. */
export function toRunAction(action: EditorAction, withEnabled = true): EditorRunAction {
  const run: EditorRunAction = {
    id: action.id,
    action_type: action.type.replace(/-/g, '_'),
    parameters: action.parameters ?? {},
    repeat_count: action.repeat && action.repeat > 0 ? action.repeat : 1,
  }
  if (withEnabled) run.isEnabled = action.isEnabled !== false
  return run
}

/** The reason a failure carries: an exception's or a command error's message, a text, an application error's details. */
export function failureMessage(error: unknown): string {
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message ?? ''
  if (typeof error !== 'object' || error === null) return ''
  const normalized = normalizeError(error)
  return normalized.structured || typeof (error as { message?: unknown }).message === 'string' ? normalized.message : ''
}

/**
 * The toast text of a failed run, taken from the failure itself so that the
 * real reason reaches the user; a text a shared rule recognises is handed on
 * as it is (the error toast turns it into the friendly words).
 */
export function runFailureText(error: unknown): string {
  const text = failureMessage(error)
  if (text !== '' && findUserError(text)) return text
  if (text.includes('not enabled')) return t('tabs.errors.macroNotEnabled')
  if (text.includes('not found') || text.includes('Failed to load')) return t('tabs.errors.macroNotFound')
  if (text.includes('no actions')) return t('tabs.errors.macroNoActions')
  return text !== '' ? text : t('tabs.errors.executeFailed')
}
