// What the editor view does on the user's behalf: create, run and stop,
// export and import, change every delay, and apply the list's edits to the
// active tab.
import { t } from '@/i18n'
import { reportError, showNotification } from '@/services/toasts'
import { requestStartRecording } from '@/services/pageEvents'
import { executeMacroActionsFromEditor, executeMacroGraphFromEditor } from '@/services/api/execution'
import { stopMacroExecution } from '@/services/api/windows'
import { newDefaultParameters, type MacroTabsStore } from '@/macros'
import type { EditorAction } from '@/macros/types'
import {
  factorName,
  nextBlankName,
  placeAction,
  scaleDelays,
  type CatalogueMode,
} from './editorOps'
import { createClickGuard, failureMessage, runFailureText, toRunAction, type createRunTracker } from './runState'
import { exportFileName, saveExportFile } from '../library/exportFile'
import { categoryLabel } from './categoryLabel'

export interface ListHistory {
  observe(tabId: string, actions: EditorAction[]): void
  undo(tabId: string): EditorAction[] | null
  redo(tabId: string): EditorAction[] | null
  clear(tabId: string): void
}

export interface RowMover {
  (actions: EditorAction[], from: number, to: number): EditorAction[] | null
}

export interface EditorActionsDeps {
  store: MacroTabsStore
  tracker: ReturnType<typeof createRunTracker>
  defaultsEnabled: () => boolean
  executionsOpen: () => boolean
  closeMenus?: () => void
  history?: ListHistory
  moveRow?: RowMover
  moveDelay?: RowMover
  now?: () => number
  /** Hands the document over as a file named after the macro. */
  download?: (macroName: string, text: string) => void
}

function newActionId(): string {
  return crypto.randomUUID()
}

export function useEditorActions(deps: EditorActionsDeps) {
  const { store, tracker } = deps
  const acceptClick = createClickGuard(deps.now)
  const download = deps.download ?? saveExportFile

  const activeTab = () => store.activeTab.value

  function writeActions(actions: EditorAction[]): void {
    const tab = activeTab()
    if (!tab) return
    store.updateTabContent(tab.id, { actions })
    deps.history?.observe(tab.id, actions)
  }

  function editable(): boolean {
    return !!activeTab() && !deps.executionsOpen()
  }

  // ---- creating ------------------------------------------------------------

  async function createBlank(): Promise<void> {
    const name = nextBlankName(
      store.allMacros.value.map((macro) => macro.name),
      t('createAutomationModal.blank.defaultName'),
    )
    try {
      await store.createNewMacro(name)
    } catch (error) {
      reportError(error, 'Error creating macro')
    }
  }

  function startRecording(): void {
    requestStartRecording({ withMovements: true })
  }

  // ---- the catalogue -------------------------------------------------------

  function addFromCatalogue(type: string, mode: CatalogueMode): void {
    const tab = activeTab()
    if (!tab) return
    const created: EditorAction = {
      id: newActionId(),
      type,
      category: categoryLabel(type),
      description: '',
      parameters: newDefaultParameters(type, deps.defaultsEnabled()),
      repeat: 1,
    }
    writeActions(placeAction(tab.content.actions, created, mode))
  }

  // ---- running -------------------------------------------------------------

  async function runOrStop(): Promise<void> {
    const tab = activeTab()
    if (!tab?.macroId || deps.executionsOpen()) return
    if (!acceptClick()) return
    const executionId = tracker.state.running[tab.macroId]
    if (executionId !== undefined) {
      try {
        await stopMacroExecution(executionId)
      } catch (error) {
        reportError(error, 'Error stopping macro')
      }
      return
    }
    tracker.clearMarks()
    try {
      if (tab.content.graph) await executeMacroGraphFromEditor(tab.content.graph, tab.macroId, tab.name)
      else await executeMacroActionsFromEditor(tab.content.actions.map((action) => toRunAction(action)), tab.macroId, tab.name)
    } catch (error) {
      console.error('Error executing macro:', error)
      showNotification(runFailureText(error), 'error')
    }
  }

  async function runOne(actionId: string): Promise<void> {
    const action = activeTab()?.content.actions.find((candidate) => candidate.id === actionId)
    if (!action || deps.executionsOpen()) return
    try {
      await executeMacroActionsFromEditor([toRunAction(action, false)])
    } catch (error) {
      console.error('Error executing action:', error)
      showNotification(t('graphEditor.hoverMenu.executeFailed'), 'error')
    }
  }

  // ---- export ------------------------------------------------------

  async function exportActive(): Promise<void> {
    const tab = activeTab()
    if (!tab?.macroId) {
      showNotification(t('tabs.errors.noMacroToExport'), 'error')
      return
    }
    try {
      const text = await store.exportMacro(tab.macroId)
      const fileName = exportFileName(tab.name)
      download(tab.name, text)
      showNotification(t('macroEditor.fileExported', { fileName }), 'success')
    } catch (error) {
      console.error('Export error:', error)
      const message = failureMessage(error) || t('tabs.errors.exportFailed')
      store.error.value = message
      showNotification(message, 'error')
    }
  }

  // ---- every delay ---------------------------------------------------------

  function scaleAllDelays(factor: number): void {
    const tab = activeTab()
    if (!tab) return
    const { actions, changed } = scaleDelays(tab.content.actions, factor)
    deps.closeMenus?.()
    if (changed === 0) {
      showNotification(t('macroEditor.noDelaysFound'), 'info')
      return
    }
    writeActions(actions)
    const key = factor > 1 ? 'macroEditor.delaysAccelerated' : 'macroEditor.delaysSlowed'
    showNotification(t(key, { multiplier: factorName(factor) }), 'success')
  }

  // ---- the list's edits ----------------------------------------------------

  function mapAction(actionId: string, change: (action: EditorAction) => EditorAction): void {
    const tab = activeTab()
    if (!tab || !editable()) return
    let found = false
    const next = tab.content.actions.map((action) => {
      if (action.id !== actionId) return action
      found = true
      return change(action)
    })
    if (found) writeActions(next)
  }

  function deleteAction(actionId: string): void {
    const tab = activeTab()
    if (!tab || !editable()) return
    const next = tab.content.actions.filter((action) => action.id !== actionId)
    if (next.length !== tab.content.actions.length) writeActions(next)
  }

  function updateAction(updated: EditorAction): void {
    mapAction(updated.id, () => updated)
  }

  function resetAction(actionId: string): void {
    mapAction(actionId, (action) => ({
      ...action,
      parameters: newDefaultParameters(action.type, deps.defaultsEnabled()),
      repeat: 1,
      description: '',
    }))
  }

  function toggleEnabled(actionId: string): void {
    mapAction(actionId, (action) => ({ ...action, isEnabled: !(action.isEnabled ?? true) }))
  }

  function insertAt(action: EditorAction, index: number): void {
    const tab = activeTab()
    if (!tab) return
    const next = [...tab.content.actions]
    next.splice(Math.max(0, Math.min(index, next.length)), 0, action)
    writeActions(next)
  }

  function applyMove(mover: RowMover | undefined, from: number, to: number): void {
    const tab = activeTab()
    if (!tab || !mover || !editable()) return
    const next = mover(tab.content.actions, from, to)
    if (next) writeActions(next)
  }

  function moveRow(from: number, to: number): void {
    applyMove(deps.moveRow, from, to)
  }

  function moveDelay(from: number, to: number): void {
    applyMove(deps.moveDelay, from, to)
  }

  function undoRedo(step: 'undo' | 'redo'): void {
    const tab = activeTab()
    if (!tab || !deps.history || tracker.isRunning(tab.macroId)) return
    const actions = deps.history[step](tab.id)
    if (actions) store.updateTabContent(tab.id, { actions })
  }

  function forgetTab(tabId: string): void {
    deps.history?.clear(tabId)
  }

  return {
    createBlank,
    startRecording,
    addFromCatalogue,
    runOrStop,
    runOne,
    exportActive,
    scaleAllDelays,
    deleteAction,
    updateAction,
    resetAction,
    toggleEnabled,
    insertAt,
    moveRow,
    moveDelay,
    undo: () => undoRedo('undo'),
    redo: () => undoRedo('redo'),
    forgetTab,
  }
}
