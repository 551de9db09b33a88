// What the library's rows do. Each action goes through the macro store and
// then reloads the library; failures go back to the caller, except a copy
// and a desktop launcher, which tell the user themselves.
import { onBeforeUnmount, reactive, ref, getCurrentInstance } from 'vue'
import { t } from '@/i18n'
import { copyName } from '@/macros/names'
import { useMacroTabs } from '@/macros/useMacroTabs'
import type { DesktopShortcutChoice } from '@/components/DesktopShortcutModal.vue'
import { createMacroDesktopShortcut } from '@/services/api/windows'
import { errorText } from '@/services/errors'
import { useNativeShortcuts } from '@/services/nativeShortcuts'
import { showNotification } from '@/services/toasts'
import { followFinishedRuns } from './useMacroLibrary'
import { nameProblem, type LibraryRow, type NameProblem } from './libraryModel'
import { saveExportFile } from './exportFile'

/** How long the launcher button says it made one. */
export const DESKTOP_SHORTCUT_DONE_MS = 3000

export type RenameResult = { ok: true } | { ok: false; problem: NameProblem }

export function useMacroRowActions(reload: () => Promise<void>) {
  const store = useMacroTabs()
  const native = useNativeShortcuts()

  const isShortcutModalOpen = ref(false)
  /** The row whose shortcut dialog is open. */
  const selectedFile = ref<LibraryRow | null>(null)
  /** The row whose icon was clicked, for the icon picker's answer. */
  const selectedMacro = ref<LibraryRow | null>(null)
  /** The macro a plain delete click asks about. */
  const pendingDeleteId = ref<string | null>(null)
  const duplicatingIds = reactive(new Set<string>())
  const desktopShortcutRow = ref<LibraryRow | null>(null)
  /** The macro whose launcher button says "made" for a moment. */
  const desktopShortcutDoneId = ref<string | null>(null)
  let doneTimer: ReturnType<typeof setTimeout> | undefined

  if (getCurrentInstance()) onBeforeUnmount(() => clearTimeout(doneTimer))

  async function handleFavoriteToggle(id: string): Promise<void> {
    await store.toggleFavorite(id)
    await reload()
  }

  async function handleToggle(id: string): Promise<void> {
    await store.toggleEnabled(id)
    await reload()
  }

  function handleIconClick(row: LibraryRow): void {
    selectedMacro.value = row
  }

  async function handleIconSelect(icon: string, colour: string): Promise<void> {
    const row = selectedMacro.value
    if (!row) return
    try {
      await store.updateMacroIcon(row.id, icon, colour)
      await reload()
    } finally {
      selectedMacro.value = null
    }
  }

  /** With `confirmed` (Shift held, or the dialog's answer) at once; otherwise the dialog asks first. */
  async function handleDelete(id: string, confirmed: boolean): Promise<void> {
    if (!confirmed) {
      pendingDeleteId.value = id
      return
    }
    await store.deleteMacro(id)
    await reload()
  }

  function confirmDelete(): Promise<void> {
    const id = pendingDeleteId.value
    pendingDeleteId.value = null
    return id ? handleDelete(id, true) : Promise.resolve()
  }

  function cancelDelete(): void {
    pendingDeleteId.value = null
  }

  function handleShortcutClick(row: LibraryRow): void {
    selectedFile.value = row
    isShortcutModalOpen.value = true
  }

  function closeShortcutModal(): void {
    isShortcutModalOpen.value = false
    selectedFile.value = null
  }

  async function storeShortcut(shortcut: string | null, mode?: string): Promise<void> {
    const row = selectedFile.value
    try {
      if (!row) return
      await store.updateMacroShortcut(row.id, shortcut, mode)
      await reload()
      await native.syncFromMacros()
    } finally {
      closeShortcutModal()
    }
  }

  const handleShortcutSave = (shortcut: string, mode: string): Promise<void> => storeShortcut(shortcut, mode)
  const handleShortcutRemove = (): Promise<void> => storeShortcut(null)

  /** Ignored while a copy of the same macro is being made. */
  async function handleDuplicate(row: LibraryRow): Promise<void> {
    if (duplicatingIds.has(row.id)) return
    duplicatingIds.add(row.id)
    try {
      const name = copyName(row.name, store.allMacros.value)
      await store.duplicateMacro(row.id, name)
      await reload()
      showNotification(t('components.macrosTable.duplicated', { name }), 'success')
    } catch (failure) {
      console.error('Error duplicating macro:', failure)
      showNotification(t('components.macrosTable.duplicateError'), 'error')
    } finally {
      duplicatingIds.delete(row.id)
    }
  }

  /**
   * A blank or too long name is refused before anything is sent, so the
   * field keeps what the user typed; a name equal to the stored one sends
   * nothing either.
   */
  async function handleRename(row: LibraryRow, typed: string): Promise<RenameResult> {
    const problem = nameProblem(typed)
    if (problem) return { ok: false, problem }
    const name = typed.trim()
    if (name === row.name) return { ok: true }
    await store.updateMacroDetails(row.id, name)
    // An open tab of the macro would write its old name back at its next save.
    const tab = store.openTabs.value.find((candidate) => candidate.macroId === row.id)
    if (tab) {
      tab.name = name
      store.updateTabContent(tab.id, { name })
    }
    await reload()
    return { ok: true }
  }

  /** Answers whether a file was written (false when the user cancelled). */
  async function handleExport(row: LibraryRow): Promise<boolean> {
    const text = await store.exportMacro(row.id)
    return await saveExportFile(row.name, text)
  }

  function openDesktopShortcut(row: LibraryRow): void {
    desktopShortcutRow.value = row
  }

  function closeDesktopShortcut(): void {
    desktopShortcutRow.value = null
  }

  async function confirmDesktopShortcut(choice: DesktopShortcutChoice): Promise<void> {
    const row = desktopShortcutRow.value
    if (!row) return
    desktopShortcutRow.value = null
    try {
      await createMacroDesktopShortcut({
        macroId: row.id,
        macroName: choice.name,
        showOverlay: choice.showOverlay,
        iconColor: choice.color,
        iconGlyph: choice.glyph,
      })
      showNotification(t('desktopShortcut.created', { name: choice.name }), 'success')
      clearTimeout(doneTimer)
      desktopShortcutDoneId.value = row.id
      doneTimer = setTimeout(() => {
        desktopShortcutDoneId.value = null
      }, DESKTOP_SHORTCUT_DONE_MS)
    } catch (failure) {
      console.error('Error creating desktop shortcut:', failure)
      showNotification(errorText(failure) || t('components.macrosTable.desktopShortcutError'), 'error')
    }
  }

  /** Reloads the list whenever a run ends while the caller is mounted, unless `isLoading` says a load runs. */
  function setupAutoRefresh(isLoading: { readonly value: boolean }): void {
    followFinishedRuns(() => isLoading.value)
  }

  return {
    isShortcutModalOpen,
    selectedFile,
    selectedMacro,
    pendingDeleteId,
    duplicatingIds,
    desktopShortcutRow,
    desktopShortcutDoneId,
    handleFavoriteToggle,
    handleToggle,
    handleIconClick,
    handleIconSelect,
    handleDelete,
    confirmDelete,
    cancelDelete,
    handleShortcutClick,
    closeShortcutModal,
    handleShortcutSave,
    handleShortcutRemove,
    handleDuplicate,
    handleRename,
    handleExport,
    openDesktopShortcut,
    closeDesktopShortcut,
    confirmDesktopShortcut,
    setupAutoRefresh,
  }
}

export type MacroRowActions = ReturnType<typeof useMacroRowActions>
