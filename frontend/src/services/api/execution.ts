// The execution family: starting runs and the registry of the runs under way,
// including the launch a desktop launcher left for the page. The registry's
// commands answer at once, even while a synchronous run holds the lane.
import { invoke } from '@/shell'

export interface ActiveExecutionInfo {
  executionId: string
  macroId: string
  macroName: string
}

export interface DesktopMacroLaunch {
  macroId: string
  showOverlay: boolean
}

export function listActiveExecutions(): Promise<ActiveExecutionInfo[]> {
  return invoke<ActiveExecutionInfo[]>('list_active_executions')
}

/** The launch is handed out once; later calls answer null. */
export function takePendingMacroLaunch(): Promise<DesktopMacroLaunch | null> {
  return invoke<DesktopMacroLaunch | null>('take_pending_macro_launch')
}

/** Starts the stored macro in the background; answers the run's execution id. */
export function executeMacroByIdAsync(macroId: string): Promise<string> {
  return invoke<string>('execute_macro_by_id_async', { macroId })
}

/** Runs the stored macro to its end, without registering it or writing history. */
export function executeMacroByIdNoHistory(macroId: string): Promise<null> {
  return invoke<null>('execute_macro_by_id_no_history', { macroId })
}

/** Runs a macro file to its end; answers the engine's summary. */
export function executeMacroFile(filePath: string): Promise<unknown> {
  return invoke<unknown>('execute_macro_file', { filePath })
}

// ---- runs started from the editor ------------------------------------------------------

/** One action as the editor sends it to be run. */
export interface EditorRunAction {
  id: string
  action_type: string
  parameters: Record<string, unknown>
  repeat_count: number
  /** Absent runs the action. */
  isEnabled?: boolean
}

/**
 * Runs the list to its end; tracked (events, history) when a macro id is
 * given. A stopped run answers null.
 */
export function executeMacroActionsFromEditor(
  actions: EditorRunAction[],
  macroId?: string,
  macroName?: string,
): Promise<unknown> {
  const args: Record<string, unknown> = { actions }
  if (macroId !== undefined) args.macroId = macroId
  if (macroName !== undefined) args.macroName = macroName
  return invoke<unknown>('execute_macro_actions_from_editor', args)
}
