import { computed } from 'vue'
import { useI18n } from 'vue-i18n'
import { IconCamera, IconFile, IconPhoto, IconTextRecognition } from '@tabler/icons-vue'

export function useAdvancedClickOptions() {
  const { t } = useI18n()
  const actionTypes = computed(() => [
    {
      value: 'image',
      label: t('editors.mouseAdvanced.imageRecognitionShort'),
      tooltip: t('editors.mouseAdvanced.imageRecognition'),
      icon: IconPhoto,
    },
    {
      value: 'text',
      label: t('editors.mouseAdvanced.textRecognitionShort'),
      tooltip: t('editors.mouseAdvanced.textRecognition'),
      icon: IconTextRecognition,
    },
  ])
  const imageSources = computed(() => [
    {
      value: 'file',
      label: t('editors.mouseAdvanced.imageSelectionFile'),
      tooltip: t('editors.mouseAdvanced.selectImageFile'),
      icon: IconFile,
    },
    {
      value: 'screen',
      label: t('editors.mouseAdvanced.imageSelectionScreen'),
      tooltip: t('editors.mouseAdvanced.selectScreenArea'),
      icon: IconCamera,
    },
  ])
  const matchMethods = computed(() => [
    { value: 'exact', label: t('editors.mouseAdvanced.exactMatching') },
    { value: 'flexible', label: t('editors.mouseAdvanced.flexibleMatching') },
    { value: 'robust', label: t('editors.mouseAdvanced.robustMatching') },
  ])
  return { actionTypes, imageSources, matchMethods }
}
