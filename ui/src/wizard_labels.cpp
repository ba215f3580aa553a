#include "wizard_labels.h"

#include <array>
#include <utility>

namespace ui::detail {

namespace {

constexpr std::array<std::pair<std::uint16_t, WizardLabels>, 11> kLabels = {{
    {1033, {u"< Back", u"Next >", u"Finish", u"Cancel"}},
    {2052, {u"< 上一步", u"下一步 >", u"完成", u"取消"}},
    {1036, {u"< Précédent", u"Suivant >", u"Terminer", u"Annuler"}},
    {1031, {u"< Zurück", u"Weiter >", u"Fertigstellen", u"Abbrechen"}},
    {3082, {u"< Atrás", u"Siguiente >", u"Finalizar", u"Cancelar"}},
    {1040, {u"< Indietro", u"Avanti >", u"Fine", u"Annulla"}},
    {1041, {u"< 戻る", u"次へ >", u"完了", u"キャンセル"}},
    {1042, {u"< 뒤로", u"다음 >", u"마침", u"취소"}},
    {1049, {u"< Назад", u"Далее >", u"Готово", u"Отмена"}},
    {1055, {u"< Geri", u"İleri >", u"Son", u"İptal"}},
    {1046, {u"< Voltar", u"Avançar >", u"Concluir", u"Cancelar"}},
}};

}  // namespace

const WizardLabels& WizardLabelsFor(std::uint16_t language) {
    for (const auto& [id, labels] : kLabels) {
        if (id == language) {
            return labels;
        }
    }
    return kLabels[0].second;
}

}  // namespace ui::detail
