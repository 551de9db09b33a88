import { readonly, ref } from 'vue'
import * as storageApi from '@/services/api/storage'
import type { GlobalVariable } from '@/services/api/storage'

export type { GlobalVariable } from '@/services/api/storage'

async function logged<T>(call: Promise<T>, failure: string): Promise<T> {
  try {
    return await call
  } catch (error) {
    console.error(failure, error)
    throw error
  }
}

const globalVariables = ref<GlobalVariable[]>([])
const isLoading = ref(false)
const error = ref<string | null>(null)

async function loadGlobalVariables(): Promise<void> {
  isLoading.value = true
  error.value = null
  try {
    const list = await logged(storageApi.getAllGlobalVariables(), 'Error getting global variables:')
    globalVariables.value = Array.isArray(list) ? list : []
  } catch (failure) {
    error.value = failure instanceof Error ? failure.message : 'Failed to load global variables'
    throw failure
  } finally {
    isLoading.value = false
  }
}

async function createGlobalVariable(name: string, value: string): Promise<GlobalVariable> {
  const trimmed = name.trim()
  if (trimmed === '') throw new Error('Variable name cannot be empty')
  const created = await logged(storageApi.createGlobalVariable(trimmed, value), 'Error creating global variable:')
  await loadGlobalVariables()
  return created
}

async function updateGlobalVariable(id: string, name: string, value: string): Promise<void> {
  await logged(storageApi.updateGlobalVariable(id, name.trim(), value), 'Error updating global variable:')
  await loadGlobalVariables()
}

async function deleteGlobalVariable(id: string): Promise<void> {
  await logged(storageApi.deleteGlobalVariable(id), 'Error deleting global variable:')
  await loadGlobalVariables()
}

export function useGlobalVariables() {
  return {
    globalVariables: readonly(globalVariables),
    isLoading: readonly(isLoading),
    error: readonly(error),
    loadGlobalVariables,
    createGlobalVariable,
    updateGlobalVariable,
    deleteGlobalVariable,
  }
}
