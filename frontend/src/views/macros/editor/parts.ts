// The pieces of the editor view that live in the list and library folders.
import { defineAsyncComponent, type Component } from 'vue'

type Loaders = Record<string, () => Promise<{ default: Component }>>

function optional(modules: Loaders): Component | undefined {
  const loader = Object.values(modules)[0]
  return loader ? defineAsyncComponent(loader) : undefined
}

export const ActionsList = optional(import.meta.glob<{ default: Component }>('../list/ActionsList.vue'))
export const MacroActions = optional(import.meta.glob<{ default: Component }>('../library/MacroActions.vue'))
export const MacrosTable = optional(import.meta.glob<{ default: Component }>('../library/MacrosTable.vue'))
export const ExecutionsSidebar = optional(import.meta.glob<{ default: Component }>('../library/ExecutionsSidebar.vue'))
export const ExecutionResultPanel = optional(
  import.meta.glob<{ default: Component }>('../library/ExecutionResultPanel.vue'),
)
