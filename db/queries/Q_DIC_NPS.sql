-- kind: rows
-- params: classifier_from, classifier_to, kval
SELECT ID_DIC, KOD, NAME, TYPE, KOD_NAME
FROM T_DIC_SPEC
WHERE Kod_Classifier BETWEEN ?1 AND ?2 AND KVAL = ?3
ORDER BY Kod_Classifier, KOD, ID_DIC
