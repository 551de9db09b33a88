// Saving the active macro: every change of its name, actions or graph marks
// it modified and schedules the auto-save; the first look at a newly
// activated tab is not an edit. Also the save button, the save on closing
// the window and renaming a tab.
import { watch } from 'vue'
import { useI18n } from 'vue-i18n'
import { showNotification } from '@/services/toasts'
import type { MacroTabsStore, useAutoSave } from '@/macros'

export interface EditorSavingOptions {
  store: MacroTabsStore
  autoSave: ReturnType<typeof useAutoSave>
  /** Runs first when another tab (or none) becomes active. */
  onTabChange: () => void
  /** Gives the active tab its undo history. */
  ensureHistory: () => void
}

export function useEditorSaving(options: EditorSavingOptions) {
  const { store, autoSave } = options
  const { t } = useI18n()
  const activeTab = store.activeTab

  let seen: { tabId: string | null; text: string } = { tabId: null, text: '' }
  function contentText(): string {
    const content = activeTab.value?.content
    return content ? JSON.stringify([content.name, content.actions, content.graph ?? null]) : ''
  }

  /** Takes the active tab as it is now for saved, with its history; `active` says there is one. */
  function settle(active: unknown = activeTab.value): void {
    seen = { tabId: store.activeTabId.value, text: contentText() }
    options.ensureHistory()
    if (active) autoSave.initializeAsSaved()
  }

  watch(
    () => store.activeTabId.value,
    (tabId) => {
      options.onTabChange()
      settle(tabId)
    },
  )

  watch(contentText, (text) => {
    const tab = activeTab.value
    if (!tab) return
    if (seen.tabId !== tab.id) {
      seen = { tabId: tab.id, text }
      return
    }
    if (text === seen.text) return
    seen.text = text
    autoSave.markAsModified()
    autoSave.scheduleAutoSave(tab.id)
  })

  async function saveNow(): Promise<void> {
    const tab = activeTab.value
    if (!tab || store.isLoading.value || !autoSave.canSave.value) return
    if (await autoSave.forceSave(tab.id)) showNotification(t('macroEditor.saved'), 'success')
  }

  async function saveOnClose(): Promise<void> {
    const tab = activeTab.value
    if (tab && autoSave.saveState.value === 'pending') await store.saveMacro(tab.id)
  }

  function renameTab(tabId: string, name: string): void {
    const tab = store.openTabs.value.find((candidate) => candidate.id === tabId)
    if (!tab) return
    tab.name = name
    store.updateTabContent(tabId, { name })
  }

  return { settle, saveNow, saveOnClose, renameTab }
}
