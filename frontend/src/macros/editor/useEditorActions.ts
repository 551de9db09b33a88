// What the editor view does on the user's behalf: create, run and stop,
// export and import, change every delay, and apply the list's edits to the
// active tab.
import { t } from '@/i18n'
import { reportError, showNotification } from '@/services/toasts'
import { requestStartRecording } from '@/services/pageEvents'
import { executeMacroActionsFromEditor } from '@/services/api/execution'
import { executeMacroGraphFromEditor } from '@/services/api/graph'
import type { PageGraph } from '@/graph/model'
import { stopMacroExecution } from '@/services/api/windows'
import { MacroDatabase, newDefaultParameters, newMacroName, type MacroTabsStore } from '@/macros'
import type { EditorAction } from '@/macros/types'
import { ref } from 'vue'
import { createListEditing, createListUndo, modifyAllDelays, modifyAllDelaysToast } from '../list'
import { placeAction, type CatalogueMode } from './editorOps'
import { createClickGuard, failureMessage, runFailureText, toRunAction, type createRunTracker } from './runState'
import { exportFileName, saveExportFile } from '../library/exportFile'
import { categoryLabel } from './categoryLabel'

export interface EditorActionsDeps {
  store: MacroTabsStore
  tracker: ReturnType<typeof createRunTracker>
  defaultsEnabled: () => boolean
  executionsOpen: () => boolean
  closeMenus?: () => void
  now?: () => number
  /** Saves the document as a file named after the macro; false when the user cancelled. */
  download?: (macroName: string, text: string) => Promise<boolean>
}

function newActionId(): string {
  return crypto.randomUUID()
}

export function useEditorActions(deps: EditorActionsDeps) {
  const { store, tracker } = deps
  const acceptClick = createClickGuard(deps.now)
  const download = deps.download ?? saveExportFile
  const history = createListUndo(deps.now)
  // The history is not reactive itself: this counts its changes for the buttons.
  const historyVersion = ref(0)

  const activeTab = () => store.activeTab.value

  function writeActions(actions: EditorAction[]): void {
    const tab = activeTab()
    if (!tab) return
    store.updateTabContent(tab.id, { actions })
    history.observe(tab.id, actions)
    historyVersion.value++
  }

  const editing = createListEditing({
    read: () => activeTab()?.content.actions ?? [],
    write: writeActions,
    defaultParameters: (type) => newDefaultParameters(type, deps.defaultsEnabled()),
  })

  // ---- creating ------------------------------------------------------------

  // The name is chosen from the stored list: the page's copy may not be loaded yet.
  async function createBlank(): Promise<void> {
    try {
      const stored = await MacroDatabase.getAllMacros()
      await store.createNewMacro(newMacroName([...stored, ...store.allMacros.value]))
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
      if (tab.content.graph)
        await executeMacroGraphFromEditor(tab.content.graph as unknown as PageGraph, tab.macroId, tab.name)
      else
        await executeMacroActionsFromEditor(
          tab.content.actions.map((action) => toRunAction(action)),
          tab.macroId,
          tab.name,
        )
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
      // A cancelled save dialog is not an export.
      if (!(await download(tab.name, text))) return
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
    const { actions, changed } = modifyAllDelays(tab.content.actions, factor)
    deps.closeMenus?.()
    if (changed > 0) writeActions(actions)
    const toast = modifyAllDelaysToast(factor, changed)
    showNotification(t(toast.key, { multiplier: toast.multiplier }), toast.type)
  }

  // ---- undo and redo -------------------------------------------------------

  function ensureHistory(): void {
    const tab = activeTab()
    if (tab) history.ensure(tab.id, tab.content.actions)
    historyVersion.value++
  }

  function undoRedo(step: 'undo' | 'redo'): void {
    const tab = activeTab()
    if (!tab || tracker.isRunning(tab.macroId)) return
    const actions = history[step](tab.id)
    if (actions) store.updateTabContent(tab.id, { actions })
    historyVersion.value++
  }

  function canUndo(): boolean {
    void historyVersion.value
    const tab = activeTab()
    return !!tab && history.canUndo(tab.id)
  }

  function canRedo(): boolean {
    void historyVersion.value
    const tab = activeTab()
    return !!tab && history.canRedo(tab.id)
  }

  function forgetTab(tabId: string): void {
    history.clear(tabId)
  }

  /** The node view stored a new list: it becomes the list's starting point, not an undo step. */
  function rebaseHistory(tabId: string, actions: EditorAction[]): void {
    history.rebase(tabId, actions)
    historyVersion.value++
  }

  return {
    createBlank,
    startRecording,
    addFromCatalogue,
    runOrStop,
    runOne,
    exportActive,
    scaleAllDelays,
    editing,
    ensureHistory,
    undo: () => undoRedo('undo'),
    redo: () => undoRedo('redo'),
    canUndo,
    canRedo,
    forgetTab,
    rebaseHistory,
  }
}
